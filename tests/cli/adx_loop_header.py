#!/usr/bin/env python3
"""Lays a new ADX header of version 3 or 4 with loop fields in front of a stream's frames.

  adx_loop_header.py IN.ADX OUT.ADX VERSION FLAG START END

START is the loop's first sample, END one past its last (a pass is END - START samples). The fields
before the version (encoding, channels, rate, sample count) are kept; the "(c)CRI" text
moves to the end of a header long enough for either version's loop fields (big-endian, 32 bits:
version 3 at 0x18, 0x1C, 0x24; version 4 at 0x24, 0x28, 0x30).
"""
import struct
import sys

source, target, version, flag, start, end = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:7])
data = open(source, "rb").read()
old_text = struct.unpack_from(">H", data, 2)[0]
frames = data[old_text + 4:]
text = 0x3C
header = bytearray(text + 4)
header[0:0x12] = data[0:0x12]
struct.pack_into(">H", header, 2, text)
header[0x12] = version
fields = {3: (0x18, 0x1C, 0x24), 4: (0x24, 0x28, 0x30)}[version]
for offset, value in zip(fields, (flag, start, end)):
    struct.pack_into(">I", header, offset, value)
header[text - 2:text + 4] = b"(c)CRI"
open(target, "wb").write(bytes(header) + frames)
