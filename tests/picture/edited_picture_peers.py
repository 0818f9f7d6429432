"""Picture files as peers write them, each with the peers' own decoding of its pixels.

usage: edited_picture_peers.py FOLDER

For each case NAME it writes FOLDER/NAME.bmp or NAME.png, made by ImageMagick, by PIL or by a
hand edit of such a file (top-down rows, a V4 header, a short colour table, RLE4), and beside it
NAME.rgba: "W H\n" then red, green, blue, alpha of every pixel from the top as ImageMagick decodes
the file (for a 16-bit PNG also NAME.rgba16: its 16-bit samples, high byte first), and, where PIL
opens the file as a palette picture, NAME.indices: its index of each pixel.
Without PIL its cases are left out and the file pil-absent says so.
"""

import os
import struct
import subprocess
import sys

CONVERT = "/usr/bin/convert"

try:
    from PIL import Image
except ImportError:
    Image = None

WIDTH, HEIGHT = 7, 5


def source_pixels():
    """An odd-sized picture with no symmetry, distinct channels and several levels of alpha."""
    pixels = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            alpha = (0, 128, 255, 255, 200)[(x + 2 * y) % 5]
            pixels += bytes([(x * 37 + y * 11) % 256, (y * 53 + x * 5) % 256, (x * y * 19 + 7) % 256, alpha])
    return pixels


def write_source(folder):
    path = os.path.join(folder, "source.pam")
    header = b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (WIDTH, HEIGHT)
    with open(path, "wb") as out:
        out.write(header + source_pixels())
    return path


def convert(source, arguments, target):
    subprocess.run([CONVERT, source, *arguments, target], check=True)


# The ImageMagick cases: name, the arguments between source and target, the target's format prefix.
IMAGEMAGICK = [
    ("bmp2-24", ["-alpha", "off"], "BMP2"),
    ("bmp2-8", ["-alpha", "off", "-type", "palette"], "BMP2"),
    ("bmp3-24", ["-alpha", "off"], "BMP3"),
    ("bmp3-32", ["-define", "bmp3:alpha=true"], "BMP3"),
    ("bmp3-8", ["-alpha", "off", "-type", "palette", "-compress", "none"], "BMP3"),
    ("bmp3-8-grey", ["-alpha", "off", "-colorspace", "gray", "-type", "palette", "-compress", "none"], "BMP3"),
    ("bmp3-4", ["-alpha", "off", "-colors", "16", "-type", "palette", "-compress", "none"], "BMP3"),
    ("bmp3-1", ["-alpha", "off", "-colors", "2", "-type", "palette", "-compress", "none"], "BMP3"),
    ("bmp3-rle8", ["-alpha", "off", "-type", "palette", "-compress", "RLE"], "BMP3"),
    ("bmp5-32", [], "BMP"),
    ("bmp5-24", ["-alpha", "off"], "BMP"),
    ("bmp5-8", ["-alpha", "off", "-type", "palette", "-compress", "none"], "BMP"),
    ("bmp5-565", ["-alpha", "off", "-define", "bmp:subtype=RGB565"], "BMP"),
    ("bmp5-555", ["-alpha", "off", "-define", "bmp:subtype=RGB555"], "BMP"),
    ("bmp5-1555", ["-define", "bmp:subtype=ARGB1555"], "BMP"),
    ("png-palette", [], "PNG8"),
    ("png-rgb", ["-alpha", "off"], "PNG24"),
    ("png-rgba", [], "PNG32"),
    ("png-rgb16", ["-alpha", "off"], "PNG48"),
    ("png-rgba16", [], "PNG64"),
    ("png-rgba-interlaced", ["-interlace", "PNG"], "PNG32"),
    ("png-rgba16-interlaced", ["-interlace", "PNG"], "PNG64"),
    ("png-palette-interlaced", ["-interlace", "PNG"], "PNG8"),
    ("png-grey2", ["-colorspace", "gray", "-alpha", "off", "-depth", "2", "-define", "png:bit-depth=2",
                   "-define", "png:color-type=0"], "PNG"),
    ("png-grey-alpha", ["-colorspace", "gray", "-define", "png:color-type=4"], "PNG"),
]


def imagemagick_cases(folder, source):
    for name, arguments, prefix in IMAGEMAGICK:
        extension = "png" if prefix.startswith("PNG") else "bmp"
        convert(source, arguments, "%s:%s" % (prefix, os.path.join(folder, name + "." + extension)))


def pil_cases(folder):
    """Files as PIL writes them: palettes of 1 to 8 bits, grey, 16-bit grey, tRNS of every kind."""
    if Image is None:
        open(os.path.join(folder, "pil-absent"), "w").close()
        return
    rgba = Image.frombytes("RGBA", (WIDTH, HEIGHT), bytes(source_pixels()))
    rgb = rgba.convert("RGB")
    grey = rgb.convert("L")
    palette = rgb.quantize(colors=20)
    small = rgb.quantize(colors=4)
    grey16 = Image.frombytes("I;16", (WIDTH, HEIGHT), bytes(b for v in grey.tobytes() for b in struct.pack("<H", v * 251 + 3)))

    def save(image, name, **options):
        image.save(os.path.join(folder, name), **options)

    save(palette, "pil-8.bmp")
    save(rgb.convert("1"), "pil-1.bmp")
    save(grey, "pil-grey.bmp")
    save(rgba, "pil-32.bmp")
    save(palette, "pil-palette.png")
    save(small, "pil-palette2.png", bits=2)
    save(palette, "pil-palette-trns.png", transparency=bytes(range(0, 250, 13)))
    save(grey, "pil-grey.png")
    save(grey, "pil-grey-trns.png", transparency=grey.getpixel((3, 2)))
    save(rgb.convert("1"), "pil-grey1.png")
    save(grey16, "pil-grey16.png")
    save(rgba.convert("LA"), "pil-grey-alpha.png")
    save(rgb, "pil-rgb-trns.png", transparency=rgb.getpixel((4, 1)))


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def put_u32(data, at, value):
    struct.pack_into("<I", data, at, value)


def row_stride(width, bits):
    return (width * bits + 31) // 32 * 4


def top_down(data):
    """The rows in the other order and the height negated."""
    data = bytearray(data)
    offset, width, height, bits = u32(data, 10), u32(data, 18), struct.unpack_from("<i", data, 22)[0], data[28]
    stride = row_stride(width, bits)
    rows = [data[offset + r * stride : offset + (r + 1) * stride] for r in range(height)]
    data[offset:] = b"".join(reversed(rows))
    struct.pack_into("<i", data, 22, -height)
    return data


def v4_header(data):
    """A V5 file's header cut to the 108 bytes of a V4 one."""
    data = bytearray(data)
    del data[14 + 108 : 14 + 124]
    put_u32(data, 14, 108)
    put_u32(data, 10, u32(data, 10) - 16)
    put_u32(data, 2, len(data))
    return data


def info_header_masks(data):
    """A V5 bit-field file's header as a 40-byte one followed by its three masks."""
    data = bytearray(data)
    masks = data[54:66]
    data[14 + 40 : 14 + 124] = masks
    put_u32(data, 14, 40)
    put_u32(data, 10, 14 + 40 + 12)
    put_u32(data, 2, len(data))
    return data


def short_table(data, say_count):
    """An 8-bit file's colour table cut to the entries the pixels use, counted in the header or not."""
    data = bytearray(data)
    offset = u32(data, 10)
    used = max(data[offset:]) + 1
    table = 14 + u32(data, 14)
    del data[table + 4 * used : offset]
    put_u32(data, 10, table + 4 * used)
    put_u32(data, 46, used if say_count else 0)
    put_u32(data, 2, len(data))
    return data


def rle4(data):
    """A 4-bit file's rows encoded as RLE4: runs where two pixels repeat, absolute runs elsewhere."""
    data = bytearray(data)
    offset, width, height = u32(data, 10), u32(data, 18), u32(data, 22)
    stride = row_stride(width, 4)
    encoded = bytearray()
    for r in range(height):
        row = data[offset + r * stride : offset + (r + 1) * stride]
        pixels = [(row[x // 2] >> (4 if x % 2 == 0 else 0)) & 15 for x in range(width)]
        x = 0
        while x < width:
            if x + 1 < width and x + 3 < width and pixels[x] == pixels[x + 2] and pixels[x + 1] == pixels[x + 3]:
                run = 2
                while x + run < width and pixels[x + run] == pixels[x + run % 2]:
                    run += 1
                encoded += bytes([run, pixels[x] << 4 | pixels[x + 1]])
                x += run
            else:
                count = min(width - x, 255)
                if count < 3:
                    encoded += bytes([count, pixels[x] << 4 | (pixels[x + 1] if count > 1 else 0)])
                else:
                    nibbles = pixels[x : x + count] + [0]
                    packed = bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, count, 2))
                    encoded += bytes([0, count]) + packed + (b"\0" if len(packed) % 2 else b"")
                x += count
        encoded += b"\0\0"
    encoded += b"\0\1"
    data[offset:] = encoded
    put_u32(data, 30, 2)
    put_u32(data, 34, len(encoded))
    put_u32(data, 2, len(data))
    return data


def last_row_unpadded(data):
    """The padding of the file's last row left out, as some writers do."""
    width, bits = u32(data, 18), data[28]
    return data[: len(data) - (row_stride(width, bits) - (width * bits + 7) // 8)]


# Files made from the ImageMagick ones: name, source, edit. Each keeps the source's pixels.
EDITS = [
    ("top-down-24", "bmp3-24", top_down),
    ("top-down-8", "bmp3-8", top_down),
    ("top-down-4", "bmp3-4", top_down),
    ("top-down-32", "bmp5-32", top_down),
    ("v4-32", "bmp5-32", v4_header),
    ("v4-565", "bmp5-565", v4_header),
    ("info-masks-565", "bmp5-565", info_header_masks),
    ("info-masks-32", "bmp5-32", info_header_masks),
    ("short-table-counted", "bmp3-8", lambda d: short_table(d, True)),
    ("short-table-uncounted", "bmp3-8", lambda d: short_table(d, False)),
    ("rle4", "bmp3-4", rle4),
    ("last-row-unpadded", "bmp3-24", last_row_unpadded),
]


def edited_cases(folder):
    for name, source, edit in EDITS:
        with open(os.path.join(folder, source + ".bmp"), "rb") as f:
            data = f.read()
        with open(os.path.join(folder, name + ".bmp"), "wb") as out:
            out.write(edit(data))


# Files ImageMagick does not read, decoded through the file they were made from.
DECODED_AS = {"last-row-unpadded": "bmp3-24.bmp", "short-table-uncounted": "bmp3-8.bmp"}


# Files whose indices PIL reads otherwise than ImageMagick: the colours are held against ImageMagick's.
PIL_MISREADS = {"rle4"}  # PIL 9.4 reads an RLE4 run of an odd count of indices as they stand one short


def sixteen_bits(path):
    """A PNG of 16-bit samples: its IHDR's bit depth, at byte 24."""
    with open(path, "rb") as f:
        return f.read(25)[24] == 16


def decodings(folder):
    for file in sorted(os.listdir(folder)):
        name, extension = os.path.splitext(file)
        if extension not in (".bmp", ".png"):
            continue
        path = os.path.join(folder, DECODED_AS.get(name, file))
        size = subprocess.run([CONVERT, path, "-format", "%w %h", "info:"], check=True, capture_output=True).stdout
        rgba = subprocess.run([CONVERT, path, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
        with open(os.path.join(folder, name + ".rgba"), "wb") as out:
            out.write(size.strip() + b"\n" + rgba)
        if extension == ".png" and sixteen_bits(path):
            rgba16 = subprocess.run([CONVERT, path, "-depth", "16", "-endian", "MSB", "rgba:-"], check=True,
                                    capture_output=True).stdout
            with open(os.path.join(folder, name + ".rgba16"), "wb") as out:
                out.write(rgba16)
        if Image is not None and name not in PIL_MISREADS:
            with Image.open(path) as image:
                if image.mode == "P":
                    with open(os.path.join(folder, name + ".indices"), "wb") as out:
                        out.write(image.tobytes())


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    source = write_source(folder)
    imagemagick_cases(folder, source)
    pil_cases(folder)
    edited_cases(folder)
    decodings(folder)


if __name__ == "__main__":
    main()
