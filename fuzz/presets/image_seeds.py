#!/usr/bin/python3
"""Writes seeds for fuzz_image_check that reach past libFuzzer's usual input length: past the check's
64 KiB blocks, its 32 KiB window refills, and the 4096 xz index records after which it asks its stop
hook again. They are made at each run, from the standard library alone, rather than kept.

Usage: /usr/bin/python3 image_seeds.py FOLDER
"""

import bz2
import gzip
import io
import lzma
import os
import random
import struct
import sys
import tarfile
import zlib


def tar_of(members):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        for name, data in members:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mtime = 0
            tar.addfile(info, io.BytesIO(data))
    return out.getvalue()


def crc32(data):
    return struct.pack("<I", zlib.crc32(data) & 0xFFFFFFFF)


def varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def xz_of_blocks(pieces):
    """One xz stream (CRC-32 checks) with a block for each piece, each stored as one uncompressed
    LZMA2 chunk: as many index records as pieces."""
    flags = b"\0\x01"
    out = bytearray(b"\xfd7zXZ\0" + flags + crc32(flags))
    records = []
    for piece in pieces:
        # Its size (12 / 4 - 1), no sizes given, one filter (LZMA2, 4 KiB dictionary), padding.
        header = b"\x02\x00\x21\x01\x00\x00\x00\x00"
        header += crc32(header)
        data = b"\x01" + struct.pack(">H", len(piece) - 1) + piece + b"\0"
        block = pad4(header + data)
        out += block + crc32(piece)
        records.append((len(header) + len(data) + 4, len(piece)))
    index = b"\0" + varint(len(records)) + b"".join(varint(u) + varint(n) for u, n in records)
    index = pad4(index)
    index += crc32(index)
    footer = struct.pack("<I", len(index) // 4 - 1) + flags
    out += index + crc32(footer) + footer + b"YZ"
    return bytes(out)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    noise = random.Random(7).randbytes
    big = tar_of([("rootfs.img", noise(150 * 1024))])
    small = tar_of([("rootfs.img", noise(6000))])
    empty_xz = lzma.compress(b"", format=lzma.FORMAT_XZ, check=lzma.CHECK_CRC32)
    seeds = {
        "big_tar": big,
        "big_tar_gz": gzip.compress(big, mtime=0),
        "big_tar_bz2": bz2.compress(big),
        "big_tar_xz": lzma.compress(big, format=lzma.FORMAT_XZ, check=lzma.CHECK_CRC64),
        # Stream after stream, with stream padding between some: the walk back refills its window.
        "xz_many_streams": b"".join(empty_xz + (b"\0" * 4 if i % 7 == 0 else b"") for i in range(3000))
        + lzma.compress(small, format=lzma.FORMAT_XZ),
        # More index records than the stop hook's stride, and block headers a window apart.
        "xz_many_blocks": xz_of_blocks([small[i : i + 2] for i in range(0, len(small), 2)]),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
