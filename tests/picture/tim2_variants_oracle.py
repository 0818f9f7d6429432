#!/usr/bin/env python3
"""Checks the files written for the one picture of a TIM2 file, every colour table and every mipmap
level of it, against pixels worked out here from the TIM2 bytes alone, as the format lays them out;
the written files are decoded by ImageMagick. An indexed picture's levels lie from its end, colour
tables last; a direct one's after the header, its size as the header states it when there are
several levels (the mipmap header between), 48 bytes on when there is one.

    tim2_variants_oracle.py R,G,B NAME TIM2 FOLDER png|bmp [TIM2 FOLDER png|bmp ...]

FOLDER must hold exactly NAME.EXT, NAME.PALt.EXT for each further colour table t that lies inside
the picture, and NAME.MIPi.EXT for each further level i that does. A BMP file shows the colours
blended against R,G,B unless they are opaque (every alpha 254 or more); a PNG file keeps alpha.
"""
import os
import subprocess
import sys


def u16(b, at):
    return b[at] | b[at + 1] << 8


def u24(b, at):
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16


def u32(b, at):
    return u24(b, at) | b[at + 3] << 24


def table_entries(data, at, colours, clut_type):
    """Red, green, blue, alpha (0-255) of each entry, in palette order."""
    low = clut_type & 0x0F
    entry = {1: 2, 2: 3, 3: 4}[low]
    csm1 = colours == 256 and not clut_type & 0x80
    entries = []
    for i in range(colours):
        # CSM1: in every run of 32, stored entries 8-15 and 16-23 trade places.
        j = (i & ~0x18) | (i & 0x08) << 1 | (i & 0x10) >> 1 if csm1 else i
        e = data[at + entry * j:at + entry * (j + 1)]
        if entry == 2:
            v = e[0] | e[1] << 8
            entries.append(((v & 0x1F) << 3, (v >> 5 & 0x1F) << 3, (v >> 10 & 0x1F) << 3, 255))
        elif entry == 3:
            entries.append((e[0], e[1], e[2], 255))
        else:
            entries.append((e[0], e[1], e[2], 255 if e[3] >= 128 else 2 * e[3]))
    return entries, colours * entry


def indices(data, at, width, height, four_bit):
    count = width * height
    if not four_bit:
        return list(data[at:at + count])
    # One nibble stream, first pixel in the low nibble.
    return [data[at + k // 2] >> (4 * (k % 2)) & 0x0F for k in range(count)]


def direct_colours(data, at, width, height, image_type):
    """Red, green, blue, alpha (0-255) of each pixel of a 24-bit or 32-bit direct picture."""
    step = 3 if image_type == 2 else 4
    out = []
    for k in range(width * height):
        p = data[at + step * k:at + step * (k + 1)]
        alpha = 255 if step == 3 or p[3] >= 127 else 2 * p[3]
        out.append((p[0], p[1], p[2], alpha))
    return out


def expected(colours, form, background, opaque):
    out = bytearray()
    for r, g, b, a in colours:
        if form == "png":
            out += bytes((r, g, b, 255 if opaque else a))
        elif opaque:
            out += bytes((r, g, b))
        else:
            out += bytes((c * a + (255 - a) * bg) // 255 for c, bg in zip((r, g, b), background))
    return bytes(out)


def decoded(path, form):
    """Width, height and pixels (red, green, blue, and alpha for PNG) as ImageMagick reads the file."""
    pam = subprocess.run(["/usr/bin/convert", form + ":" + path, "-depth", "8", "pam:-"], check=True,
                         capture_output=True).stdout
    head, pixels = pam.split(b"ENDHDR\n", 1)
    fields = dict(line.split(b" ", 1) for line in head.split(b"\n")[1:] if b" " in line)
    width, height, depth = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"]), int(fields[b"DEPTH"])
    want = 4 if form == "png" else 3
    if depth != want:
        step = depth
        pixels = b"".join(pixels[k:k + 3] + (b"\xff" if want == 4 else b"") for k in range(0, len(pixels), step))
    return width, height, pixels


def check(tim2_path, folder, name, form, background):
    """What is wrong with the files of one TIM2 file in folder."""
    data = open(tim2_path, "rb").read()
    assert data[:4] == b"TIM2" and u16(data, 6) == 1, "one picture expected"
    h = 16
    total, clut_size, image_size = u24(data, h), u24(data, h + 4), u24(data, h + 8)
    header_size, colour_count, level_count = u16(data, h + 12), u16(data, h + 14), data[h + 17]
    clut_type, image_type, width, height = data[h + 18], data[h + 19], u16(data, h + 20), u16(data, h + 22)
    levels = level_count if level_count > 1 else 1
    if clut_size == 0:
        return check_direct(data, folder, name, form, background, header_size, image_type, width, height, levels)
    four_bit = image_type == 4
    colours = 16 if four_bit else 256
    end = h + total
    first_table = end - clut_size
    level_zero = first_table - image_size
    tables = colour_count // colours if colour_count >= colours and colour_count % colours == 0 else 1

    files = {}  # file name -> (width, height, entries, index data offset)
    entries, table_bytes = table_entries(data, first_table, colours, clut_type)
    files[name] = (width, height, entries, level_zero)
    for t in range(1, tables):
        at = first_table + t * table_bytes
        if at + table_bytes > end or at + table_bytes > len(data):
            break
        files["%s.PAL%d" % (name, t)] = (width, height, table_entries(data, at, colours, clut_type)[0], level_zero)
    offset = 0
    for i in range(1, levels):
        offset += u32(data, h + 64 + 4 * (i - 1))
        w, hh = max(width >> i, 1), max(height >> i, 1)
        need = (w * hh + 1) // 2 if four_bit else w * hh
        if offset + need > image_size:
            break
        files["%s.MIP%d" % (name, i)] = (w, hh, entries, level_zero + offset)
    wanted = {}
    for stem, (w, hh, table, at) in files.items():
        opaque = all(a >= 254 for _, _, _, a in table)
        wanted[stem] = (w, hh, expected([table[k] for k in indices(data, at, w, hh, four_bit)], form, background, opaque))
    return compare(folder, form, wanted)


def check_direct(data, folder, name, form, background, header_size, image_type, width, height, levels):
    h = 16
    level_zero = h + (header_size if levels > 1 else 48)
    at, wanted = level_zero, {}
    for i in range(levels):
        w, hh = max(width >> i, 1), max(height >> i, 1)
        colours = direct_colours(data, at, w, hh, image_type)
        opaque = all(a >= 254 for _, _, _, a in colours)
        wanted[name if i == 0 else "%s.MIP%d" % (name, i)] = (w, hh, expected(colours, form, background, opaque))
        at += u32(data, h + 64 + 4 * i)
    return compare(folder, form, wanted)


def compare(folder, form, files):
    """What is wrong with the files of folder: files maps each stem to its size and pixels."""
    failures = []
    extension = "." + form.upper()
    written = sorted(os.listdir(folder))
    names = sorted(n + extension for n in files)
    if written != names:
        failures.append("files %s, expected %s" % (written, names))
    for stem, (w, hh, want) in files.items():
        path = os.path.join(folder, stem + extension)
        if not os.path.exists(path):
            continue
        got_w, got_h, pixels = decoded(path, form)
        if (got_w, got_h) != (w, hh):
            failures.append("%s: %d x %d, expected %d x %d" % (stem, got_w, got_h, w, hh))
        elif pixels != want:
            step = 4 if form == "png" else 3
            first = next(k for k in range(0, len(want), step) if pixels[k:k + step] != want[k:k + step])
            failures.append("%s: pixel %d is %s, expected %s" % (stem, first // step, list(pixels[first:first + step]),
                                                                list(want[first:first + step])))
    return ["%s: %s" % (folder, failure) for failure in failures]


def main():
    background = [int(v) for v in sys.argv[1].split(",")]
    name = sys.argv[2]
    failures = []
    runs = sys.argv[3:]
    for k in range(0, len(runs), 3):
        failures += check(runs[k], runs[k + 1], name, runs[k + 2], background)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
