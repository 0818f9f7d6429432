#!/usr/bin/env python3
"""Checks `vessaryn-convert list --json` against the disc images and the files a conversion wrote.

  check_listing.py LISTING.json CONVERTED_DIR IMAGE...

Each image's members must be the ISO 9660 volume's files as isoinfo lists them (or the AFS archive's
entries, read here from its table), with their sizes; the files the listing names must be the files
that `all` wrote into CONVERTED_DIR/<image name>/, picture by picture and stream by stream; pictures'
sizes agree with the BMP headers written, sounds' rates, channels and sample counts with the WAV files.
Prints what differs, exits 1 if anything does.
"""
import json
import os
import struct
import subprocess
import sys
import wave

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


def iso_members(image):
    """Path and size of every file of the volume behind the 3-sector CVM header, via isoinfo."""
    volume = image + ".iso"
    with open(image, "rb") as src, open(volume, "wb") as dst:
        src.seek(3 * 2048)
        dst.write(src.read())
    members = {}
    listing = subprocess.run(["isoinfo", "-l", "-i", volume], capture_output=True, check=True).stdout
    # Names are code page 932; a byte that is no character becomes "_", as the converter has it.
    listing = listing.decode("cp932", errors="replace").replace("\ufffd", "_")
    folder = ""
    for line in listing.splitlines():
        if line.startswith("Directory listing of "):
            folder = line[len("Directory listing of /"):].strip()
            continue
        fields = line.split()
        if len(fields) < 12 or fields[0].startswith("d"):
            continue
        name = fields[-1]
        if ";" in name:
            members[folder + name.split(";")[0]] = int(fields[4])
    os.remove(volume)
    return members


def afs_members(image):
    with open(image, "rb") as f:
        f.seek(49152)
        header = f.read(8)
        count = struct.unpack_from("<H", header, 4)[0]
        table = f.read(8 * count + 8)
        names_offset, names_size = struct.unpack_from("<II", table, 8 * count)
        f.seek(49152 + names_offset)
        names = f.read(names_size)
    members = {}
    for i in range(count):
        size = struct.unpack_from("<I", table, 8 * i + 4)[0]
        name = names[48 * i:48 * i + 32].split(b"\0")[0].decode("cp932")
        members["AFS/%d/%s" % (i, name) if name else "AFS/%d" % i] = size
    return members


def check_image(entry, image, converted):
    with open(image, "rb") as f:
        f.seek(49152)
        is_afs = f.read(3) == b"AFS"
    want = afs_members(image) if is_afs else iso_members(image)
    got = {m["path"]: m["size"] for m in entry["members"]}
    if got != want:
        fail("%s: members %s, the disc holds %s" % (image, sorted(got.items()), sorted(want.items())))
    folder = os.path.join(converted, os.path.splitext(os.path.basename(image))[0])
    written = sorted(name for name in os.listdir(folder) if name != "vessaryn-files.json") if os.path.isdir(folder) else []
    named = sorted(name for m in entry["members"] for name in m["files"])
    if named != written:
        fail("%s: the listing names %s, the conversion wrote %s" % (image, named, written))
    for m in entry["members"]:
        for number, name in enumerate(m["files"]):
            path = os.path.join(folder, name)
            if not os.path.exists(path):
                continue
            if name.endswith(".BMP"):
                with open(path, "rb") as f:
                    width, height = struct.unpack_from("<ii", f.read(26), 18)
                p = m["pictures"][number] if len(m["pictures"]) == len(m["files"]) else None
                if p is not None and (p["width"], p["height"]) != (width, abs(height)):
                    fail("%s: %s is %d x %d, listed %d x %d" % (image, name, width, height, p["width"], p["height"]))
            if name.endswith(".WAV"):
                with wave.open(path) as w:
                    seen = (w.getframerate(), w.getnchannels(), w.getnframes())
                s = m["sound"]
                if seen != (s["rate"], s["channels"], s["samples"]):
                    fail("%s: %s holds %s, listed %s" % (image, name, seen, s))
                if abs(s["duration"] - s["samples"] / s["rate"]) > 1e-9:
                    fail("%s: %s duration %s" % (image, name, s["duration"]))


def main():
    listing_path, converted, images = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(listing_path, encoding="utf-8") as f:
        document = json.load(f)
    entries = document["images"]
    if len(entries) != len(images):
        fail("%d images listed, %d given" % (len(entries), len(images)))
    for entry, image in zip(entries, images):
        for key in ("path", "disc_kind", "members"):
            if key not in entry:
                fail("%s: no %s" % (image, key))
        for m in entry["members"]:
            for key in ("path", "size", "kind", "pictures", "pack_entries", "unpacked_size", "sound", "files",
                        "skipped"):
                if key not in m:
                    fail("%s: member %s has no %s" % (image, m.get("path"), key))
        check_image(entry, image, converted)
    if not failures:
        print("the listing agrees with the discs and the files written")
    sys.exit(1 if failures else 0)


main()
