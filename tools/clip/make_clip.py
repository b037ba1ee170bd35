#!/usr/bin/env python3
"""Joins frames written by `vorclient --record DIR` into one animated PNG (APNG), which browsers
and the README show as a short clip. The frames must share their size and colour type, as the
client writes them; their compressed image data is copied, never decoded.

Usage: make_clip.py OUT.png FPS FRAME.png [FRAME.png ...]
"""
import struct
import sys
import zlib


def chunks(data):
    at = 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def main(out, fps, frames):
    header = None
    sequence = 0
    pieces = []
    for index, path in enumerate(frames):
        data = open(path, "rb").read()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            sys.exit(f"{path}: not a PNG file")
        parts = list(chunks(data))
        ihdr = next(body for kind, body in parts if kind == b"IHDR")
        if header is None:
            header = ihdr
        elif ihdr != header:
            sys.exit(f"{path}: its size or colour type differs from the first frame's")
        width, height = struct.unpack(">II", ihdr[:8])
        # Delay as a fraction: 1/fps seconds; the frame replaces the whole picture.
        pieces.append(chunk(b"fcTL", struct.pack(">IIIIIHHBB", sequence, width, height, 0, 0, 1, fps, 0, 0)))
        sequence += 1
        for kind, body in parts:
            if kind != b"IDAT":
                continue
            if index == 0:
                pieces.append(chunk(b"IDAT", body))
            else:
                pieces.append(chunk(b"fdAT", struct.pack(">I", sequence) + body))
                sequence += 1
    animation = chunk(b"acTL", struct.pack(">II", len(frames), 0))
    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + animation + b"".join(pieces) + chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], int(sys.argv[2]), sys.argv[3:])
