#!/usr/bin/env python3
"""Writes an empty registry hive file (one root key, no values) for hivexregedit --merge to fill.

The hive is the registry's binary format: a 4096-byte base block, then one 4096-byte bin holding
the root key node, the security cell it refers to, and one free cell for the rest.
Usage: empty_hive.py OUTPUT [ROOT_NAME]
"""
import struct
import sys


def cell(data, allocated=True):
    size = (4 + len(data) + 7) & ~7
    data = data + b"\0" * (size - 4 - len(data))
    return struct.pack("<i", -size if allocated else size) + data


def main():
    out = sys.argv[1]
    name = (sys.argv[2] if len(sys.argv) > 2 else "ROOT").encode("ascii")
    root_at = 0x20  # cell offsets count from the start of the first bin
    # Security descriptor: self-relative, a DACL present but null (everyone has access).
    descriptor = struct.pack("<BBHIIII", 1, 0, 0x8004, 0, 0, 0, 0)
    nk = struct.pack(
        "<2sHQIIIIIIIIIIIIIIIHH", b"nk", 0x2C, 0, 0, 0xFFFFFFFF, 0, 0, 0xFFFFFFFF,
        0xFFFFFFFF, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, len(name), 0) + name
    root = cell(nk)
    sk_at = root_at + len(root)
    nk = nk[:44] + struct.pack("<I", sk_at) + nk[48:]
    root = cell(nk)
    sk = cell(struct.pack("<2sHIIII", b"sk", 0, sk_at, sk_at, 1, len(descriptor)) + descriptor)
    used = 32 + len(root) + len(sk)
    free = struct.pack("<i", 4096 - used) + b"\0" * (4096 - used - 4)
    hbin = struct.pack("<4sIIQQI", b"hbin", 0, 4096, 0, 0, 0) + root + sk + free
    base = bytearray(4096)
    struct.pack_into("<4sIIQIIIIIII", base, 0, b"regf", 1, 1, 0, 1, 3, 0, 1, root_at, 4096, 1)
    checksum = 0
    for i in range(0, 508, 4):
        checksum ^= struct.unpack_from("<I", base, i)[0]
    struct.pack_into("<I", base, 508, checksum or 1)
    with open(out, "wb") as f:
        f.write(bytes(base) + hbin)


if __name__ == "__main__":
    main()
