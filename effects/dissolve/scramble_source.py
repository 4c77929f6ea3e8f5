#!/usr/bin/env python3
"""Turns a kernel source into the scrambled byte array that the library stores.

usage: scramble_source.py <source> <output .cpp> <symbol>

Each byte is XORed with a key byte that has its high bit set. The source must be ASCII, so no
scrambled byte can be NUL; the check below makes sure. DissolveUnscramble (dissolve_opencl.cpp)
undoes it with the same key.
"""
import sys


def key(i):
    return 0x80 | ((i * 0x9D + 0x3B) & 0x7F)


def main():
    source_path, output_path, symbol = sys.argv[1:4]
    text = open(source_path, "rb").read()
    bad = [i for i, b in enumerate(text) if b == 0 or b >= 0x80]
    if bad:
        sys.exit(f"{source_path}: byte {bad[0]} is not printable ASCII")
    scrambled = bytes(b ^ key(i) for i, b in enumerate(text))
    if 0 in scrambled:
        sys.exit(f"{source_path}: a scrambled byte is NUL")
    rows = [", ".join(f"0x{b:02x}" for b in scrambled[i:i + 16])
            for i in range(0, len(scrambled), 16)]
    body = ",\n  ".join(rows)
    with open(output_path, "w") as out:
        name = source_path.split('/')[-1]
        out.write(f"// Generated from {name} by scramble_source.py; do not edit.\n")
        out.write("#include <cstddef>\n\n")
        out.write(f"extern const unsigned char {symbol}[] = {{\n  {body}\n}};\n")
        out.write(f"extern const size_t {symbol}Size = {len(scrambled)};\n")


if __name__ == "__main__":
    main()
