#!/usr/bin/env python3
"""Writes the PiPL resource bytes of one plug-in from its description file.

The description holds `key = value` lines: name, category, global_out_flags,
global_out_flags2 and match_name. Everything else in the resource is the same for every
plug-in and lives here. Layout: u16 version 1, u32 reserved 0, u32 property count, then each
property as vendor, key, id 0, data length (all u32), data padded with zeros to 4 bytes.
Four-character codes are little-endian integers, so '8BIM' is written as "MIB8".
"""
import struct
import sys


def fourcc(code):
    assert len(code) == 4
    return struct.pack("<I", int.from_bytes(code.encode("ascii"), "big"))


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def pascal(text):
    raw = text.encode("ascii")
    if len(raw) > 255:
        raise ValueError(f"string longer than 255 bytes: {text!r}")
    return pad4(bytes([len(raw)]) + raw)


def prop(key, data, length=None):
    """One 8BIM property; `length` overrides the length field (eINF counts its 2 bytes only)."""
    padded = pad4(data)
    size = len(padded) if length is None else length
    return fourcc("8BIM") + fourcc(key) + struct.pack("<II", 0, size) + padded


def pipl_bytes(desc):
    u32 = lambda v: struct.pack("<I", v)
    props = [
        prop("kind", fourcc("eFKT")),
        prop("name", pascal(desc["name"])),
        prop("catg", pascal(desc["category"])),
        prop("8664", pad4(b"EffectMain\0")),
        prop("ePVR", struct.pack("<HH", 2, 0)),
        prop("eSVR", struct.pack("<HH", 13, 9)),
        prop("eVER", u32(0x80001)),
        prop("eINF", struct.pack("<H", 0), length=2),
        prop("eGLO", u32(int(desc["global_out_flags"], 0))),
        prop("eGL2", u32(int(desc["global_out_flags2"], 0))),
        prop("eMNA", pascal(desc["match_name"])),
        prop("aeFL", u32(8)),
    ]
    return struct.pack("<HII", 1, 0, len(props)) + b"".join(props)


def read_description(path):
    desc = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            key, _, value = line.partition("=")
            desc[key.strip()] = value.strip()
    required = {"name", "category", "global_out_flags", "global_out_flags2", "match_name"}
    missing = required - desc.keys()
    if missing:
        raise SystemExit(f"{path}: missing {', '.join(sorted(missing))}")
    return desc


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: pipl.py <description> <output>")
    data = pipl_bytes(read_description(sys.argv[1]))
    with open(sys.argv[2], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
