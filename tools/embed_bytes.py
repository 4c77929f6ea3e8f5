#!/usr/bin/env python3
"""Turns a binary file into a C++ byte array that a library carries as data.

usage: embed_bytes.py <file> <output .cpp> <symbol>

Generates `extern const unsigned char <symbol>[]`, aligned to 16 bytes so that images with 64-bit
fields in their headers can be read in place, and `extern const size_t <symbol>Size`.
"""
import os
import sys


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    input_path, output_path, symbol = sys.argv[1:4]
    data = open(input_path, "rb").read()
    if not data:
        sys.exit(f"{input_path}: empty")
    rows = [", ".join(f"0x{b:02x}" for b in data[i:i + 16]) for i in range(0, len(data), 16)]
    body = ",\n  ".join(rows)
    with open(output_path, "w") as out:
        out.write(f"// Generated from {os.path.basename(input_path)} by tools/embed_bytes.py; "
                  "do not edit.\n")
        out.write("#include <cstddef>\n\n")
        out.write(f"extern const unsigned char {symbol}[];\n")
        out.write(f"alignas(16) const unsigned char {symbol}[] = {{\n  {body}\n}};\n")
        out.write(f"extern const size_t {symbol}Size = {len(data)};\n")


if __name__ == "__main__":
    main()
