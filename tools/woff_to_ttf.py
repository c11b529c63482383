#!/usr/bin/env python3
"""Unpacks a WOFF 1.0 font into the plain sfnt (TrueType/OpenType) file it wraps.

usage: woff_to_ttf.py input.woff output.ttf
"""
import struct
import sys
import zlib


def woff_to_sfnt(data: bytes) -> bytes:
    if data[:4] != b"wOFF":
        raise ValueError("not a WOFF 1.0 file")
    flavor, _length, num_tables = struct.unpack(">4xIIH", data[:14])
    entries = []
    for i in range(num_tables):
        tag, offset, comp_len, orig_len, checksum = struct.unpack(
            ">4sIIII", data[44 + 20 * i: 64 + 20 * i])
        table = data[offset: offset + comp_len]
        if comp_len < orig_len:
            table = zlib.decompress(table)
        if len(table) != orig_len:
            raise ValueError("table %r has the wrong length" % tag)
        entries.append((tag, checksum, table))

    entries.sort(key=lambda e: e[0])
    search = 1
    selector = 0
    while search * 2 <= num_tables:
        search *= 2
        selector += 1
    header = struct.pack(">IHHHH", flavor, num_tables, search * 16, selector,
                         num_tables * 16 - search * 16)
    offset = 12 + 16 * num_tables
    directory = b""
    body = b""
    for tag, checksum, table in entries:
        directory += struct.pack(">4sIII", tag, checksum, offset, len(table))
        padded = table + b"\0" * (-len(table) % 4)
        body += padded
        offset += len(padded)
    return header + directory + body


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        sfnt = woff_to_sfnt(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(sfnt)
    return 0


if __name__ == "__main__":
    sys.exit(main())
