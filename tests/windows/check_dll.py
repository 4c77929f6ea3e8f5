#!/usr/bin/python3
"""Checks one plug-in DLL as the editor sees it before loading any of its code.

- Exports (from `objdump -p`): exactly EffectMain and xGPUFilterEntry; the Dissolve plug-in also
  the data symbol NvOptimusEnablementCuda.
- Imports (from `objdump -p`): system DLLs only; the C++, GCC and thread runtimes are inside.
- Resources (read by pefile, not by our code): exactly the PiPL (type "PIPL", id 16000, language
  1033) and the manifest (type 24, id 2, language 1033). The PiPL bytes equal the layout below,
  encoded here on its own from the plug-in's description file; the manifest asks for asInvoker
  without UI access.
- CUDA kernels: the Dissolve plug-in carries one CUDA fatbin image as read-only data, whole
  within its section; no other plug-in carries one.

Runs with Debian's python3, which has pefile. Prints one line per check; exits 1 on any failure.
"""
import argparse
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import pefile

ENTRY_POINTS = {"EffectMain", "xGPUFilterEntry"}
EXTRA_EXPORTS = {"AE_Kelda_Dissolve": {"NvOptimusEnablementCuda"}}

# What a plug-in may import: libraries that every Windows x64 installation carries.
SYSTEM_DLLS = {
    "advapi32.dll", "gdi32.dll", "glu32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
    "opengl32.dll", "shell32.dll", "user32.dll", "winhttp.dll",
}

PIPL_TYPE, PIPL_ID, MANIFEST_TYPE, MANIFEST_ID, ENGLISH_US = "PIPL", 16000, 24, 2, 1033

# Plug-ins with a CUDA kernel, and the header that starts a fatbin image: magic 0xBA55ED50,
# version 1, 16 header bytes, then the 64-bit size of the rest.
FATBIN_PLUGINS = {"AE_Kelda_Dissolve"}
FATBIN_HEADER = struct.pack("<IHH", 0xBA55ED50, 1, 16)


def objdump_tables(objdump, dll):
    """The export names and imported DLL names that `objdump -p` lists."""
    text = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    exports, imports = [], []
    in_names = False
    for line in text.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            in_names = True
            continue
        if in_names:
            match = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if not match:
                in_names = False
            else:
                exports.append(match.group(1))
        match = re.match(r"\s*DLL Name: (\S+)", line)
        if match:
            imports.append(match.group(1))
    return exports, imports


def read_description(path):
    desc = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                key, _, value = line.partition("=")
                desc[key.strip()] = value.strip()
    return desc


def expected_pipl(desc, match_name):
    """The resource layout: u16 version 1, u32 reserved 0, u32 count 12, then per property the
    vendor and key as little-endian four-character codes, id 0, the data length and the data
    padded with zeros to 4 bytes. Strings are a length byte and the characters; the lengths of
    the string properties count their padding, eINF's counts its 2 bytes only."""
    def code(text):
        return struct.pack("<I", int.from_bytes(text.encode("ascii"), "big"))

    def padded(data):
        return data + bytes(-len(data) % 4)

    def pascal(text):
        raw = text.encode("ascii")
        return padded(bytes([len(raw)]) + raw)

    def prop(key, data, length=None):
        data = padded(data)
        size = len(data) if length is None else length
        return code("8BIM") + code(key) + struct.pack("<II", 0, size) + data

    u32 = lambda v: struct.pack("<I", v)
    props = [
        prop("kind", code("eFKT")),
        prop("name", pascal(desc["name"])),
        prop("catg", pascal(desc["category"])),
        prop("8664", b"EffectMain\0"),
        prop("ePVR", struct.pack("<HH", 2, 0)),
        prop("eSVR", struct.pack("<HH", 13, 9)),
        prop("eVER", u32(0x80001)),
        prop("eINF", struct.pack("<H", 0), length=2),
        prop("eGLO", u32(int(desc["global_out_flags"], 0))),
        prop("eGL2", u32(int(desc["global_out_flags2"], 0))),
        prop("eMNA", pascal(match_name)),
        prop("aeFL", u32(8)),
    ]
    return struct.pack("<HII", 1, 0, len(props)) + b"".join(props)


def resources(dll):
    """{(type, id, language): bytes} of every resource in the DLL."""
    pe = pefile.PE(dll)
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        kind = str(type_entry.name) if type_entry.name is not None else type_entry.id
        for name_entry in type_entry.directory.entries:
            ident = str(name_entry.name) if name_entry.name is not None else name_entry.id
            for lang_entry in name_entry.directory.entries:
                data = lang_entry.data.struct
                found[(kind, ident, lang_entry.id)] = pe.get_data(data.OffsetToData, data.Size)
    return found


def fatbin_images(dll):
    """[(section, whole)] for every fatbin header in a section that is neither code nor writable
    data; `whole` tells whether the image's declared size fits in the section."""
    pe = pefile.PE(dll)
    not_read_only = (pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"] |
                     pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_WRITE"])
    images = []
    for section in pe.sections:
        if section.Characteristics & not_read_only:
            continue
        data = section.get_data()
        name = section.Name.rstrip(b"\0").decode("ascii", "replace")
        start = data.find(FATBIN_HEADER)
        while start >= 0:
            whole = start + 16 <= len(data) and \
                start + 16 + struct.unpack_from("<Q", data, start + 8)[0] <= len(data)
            images.append((name, whole))
            start = data.find(FATBIN_HEADER, start + 1)
    return images


def manifest_level(manifest):
    root = ElementTree.fromstring(manifest)
    for element in root.iter():
        if element.tag.endswith("requestedExecutionLevel"):
            return element.get("level"), element.get("uiAccess")
    return None, None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--description", required=True, help="the plug-in's resources/*.pipl")
    parser.add_argument("dll")
    args = parser.parse_args()

    match_name = os.path.splitext(os.path.basename(args.dll))[0]
    failures = []

    def check(ok, what, detail=""):
        shown = ': ' + detail if detail and not ok else ''
        print(f"{'ok  ' if ok else 'FAIL'} {match_name}: {what}{shown}")
        if not ok:
            failures.append(what)

    exports, imports = objdump_tables(args.objdump, args.dll)
    expected = ENTRY_POINTS | EXTRA_EXPORTS.get(match_name, set())
    check(sorted(exports) == sorted(expected), f"exports exactly {', '.join(sorted(expected))}",
          f"objdump lists {', '.join(exports) or 'none'}")
    foreign = [name for name in imports if name.lower() not in SYSTEM_DLLS]
    check(imports and not foreign, "imports system DLLs only",
          f"also {', '.join(foreign)}" if foreign else "no import table")

    found = resources(args.dll)
    pipl_key = (PIPL_TYPE, PIPL_ID, ENGLISH_US)
    manifest_key = (MANIFEST_TYPE, MANIFEST_ID, ENGLISH_US)
    check(sorted(map(str, found)) == sorted(map(str, [pipl_key, manifest_key])),
          "resources are the PiPL and the manifest", f"found {sorted(map(str, found))}")

    desc = read_description(args.description)
    check(desc.get("match_name") == match_name, "the description's match name is the file's name",
          f"{desc.get('match_name')!r}")
    want = expected_pipl(desc, match_name)
    got = found.get(pipl_key, b"")
    first_difference = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b),
                            min(len(got), len(want)))
    check(got == want, f"PiPL bytes ({len(want)}) follow the layout",
          f"{len(got)} bytes; first difference at byte {first_difference}")

    images = fatbin_images(args.dll)
    if match_name in FATBIN_PLUGINS:
        check(len(images) == 1 and images[0][1], "carries one whole CUDA fatbin as read-only data",
              f"found {images}")
    else:
        check(not images, "carries no CUDA fatbin", f"found {images}")

    level = manifest_level(found.get(manifest_key, b"<none/>"))
    check(level == ("asInvoker", "false"), "manifest asks for asInvoker without UI access",
          f"level {level[0]!r}, uiAccess {level[1]!r}")

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
