"""Checks the zip of scripts/package the way a Windows developer depends on it.

- the layout: bin/, lib/, include/, lib/cmake/qz34_ic/, README.md, docs/, examples/;
- every DLL (x86_64-w64-mingw32-objdump -p): plain export names (qz34_ic.dll: exactly those of
  the module-definition file), system DLLs only among its imports, a VERSIONINFO resource, no
  debug sections, and a .gnu_debuglink naming its debug file with that file's CRC;
- lib/qz34_ic.lib: a COFF archive of short import objects, one per export, each for x64, by name,
  naming qz34_ic.dll (read from the bytes and cross-checked with llvm-nm);
- lib/libqz34_ic.dll.a: an __imp_ symbol for every export, for qz34_ic.dll.

Prints what it found (the objdump and llvm-nm evidence) and exits 1 on the first class of fault.
"""
import argparse
import re
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib
from pathlib import Path

OBJDUMP = "x86_64-w64-mingw32-objdump"

# DLLs that every Windows 10 installation has in System32.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "gdiplus.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleacc.dll", "oleaut32.dll", "propsys.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "uxtheme.dll",
    "usp10.dll", "version.dll", "windowscodecs.dll", "ntdll.dll", "bcrypt.dll", "ucrtbase.dll",
}

faults = []


def fault(message):
    faults.append(message)
    print("FAULT: " + message)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def def_exports(path):
    exports, inside = [], False
    for line in Path(path).read_text().splitlines():
        line = line.split(";")[0].strip()
        if not line:
            continue
        if line.upper() == "EXPORTS":
            inside = True
        elif inside:
            exports.append(line.split()[0])
    return exports


def pe_exports(dump):
    section = dump.split("[Ordinal/Name Pointer] Table", 1)
    if len(section) < 2:
        return []
    names = []
    for line in section[1].splitlines()[1:]:
        match = re.match(r"\s+\[\s*\d+\]\s+(\S+)$", line)
        if not match:
            break
        names.append(match.group(1))
    return names


def export_addresses(dump):
    """Export name -> virtual address (image base + RVA), from objdump -p."""
    base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", dump, re.MULTILINE).group(1), 16)
    table = dump.split("Export Address Table -- Ordinal Base", 1)[1]
    rvas = {int(m.group(1)): int(m.group(2), 16)
            for m in re.finditer(r"^\s+\[\s*(\d+)\] \+base\[\s*\d+\]\s+([0-9a-fA-F]+) Export RVA", table, re.MULTILINE)}
    names = dump.split("[Ordinal/Name Pointer] Table", 1)[1]
    return {m.group(2): base + rvas[int(m.group(1))]
            for m in re.finditer(r"^\s+\[\s*(\d+)\] (\S+)$", names, re.MULTILINE) if int(m.group(1)) in rvas}


def check_symbolised(dll, debug, dump):
    """A crash address inside an export resolves, through the debug file, to that function and a
    source line under /qz34_ic/ (not a folder of the build machine)."""
    addresses = export_addresses(dump)
    lines = run("x86_64-w64-mingw32-addr2line", "-f", "-e", str(debug), *[f"{a:x}" for a in addresses.values()]).splitlines()
    for (name, address), function, location in zip(addresses.items(), lines[0::2], lines[1::2]):
        if function != name or not re.fullmatch(r"/qz34_ic/[\w/.-]+:\d+", location.split(" ")[0]):
            fault(f"{debug.name}: 0x{address:x} ({name}) resolves to {function} at {location}")
    print(f"{debug.name}: addr2line resolves the {len(addresses)} exports, e.g. {lines[0]} at {lines[1]}")


def check_dll(dll, expected_exports, siblings):
    dump = run(OBJDUMP, "-p", str(dll))
    exports = pe_exports(dump)
    imports = re.findall(r"DLL Name: (\S+)", dump)
    # The entries of the resource directory's first level (three spaces in) are the resource types.
    resource_types = re.findall(r"^[0-9a-f]+   Entry: ID: (0x[0-9a-fA-F]+)", dump, re.MULTILINE)
    print(f"{dll.name}: exports {' '.join(exports)}")
    print(f"{dll.name}: imports {' '.join(imports)}")
    print(f"{dll.name}: resource types {' '.join(resource_types)} (0x000010 is RT_VERSION)")

    if not exports:
        fault(f"{dll.name} exports nothing")
    for name in exports:
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
            fault(f"{dll.name} exports the decorated name {name}")
    if expected_exports is not None and sorted(exports) != sorted(expected_exports):
        fault(f"{dll.name} exports {sorted(exports)}, the .def file lists {sorted(expected_exports)}")
    foreign = [name for name in imports if name.lower() not in SYSTEM_DLLS | siblings
               and not name.lower().startswith("api-ms-win-")]
    if foreign:
        fault(f"{dll.name} imports non-system DLLs: {foreign}")
    if not any(int(t, 16) == 16 for t in resource_types):
        fault(f"{dll.name} has no VERSIONINFO resource")

    sections = run(OBJDUMP, "-h", str(dll))
    if ".debug_" in sections:
        fault(f"{dll.name} is not stripped of its debug sections")
    debug = dll.with_name(dll.name + ".debug")
    if not debug.is_file():
        fault(f"{debug.name} is missing")
        return
    if ".debug_info" not in run(OBJDUMP, "-h", str(debug)) or ".debug_line" not in run(OBJDUMP, "-h", str(debug)):
        fault(f"{debug.name} holds no .debug_info or .debug_line")
    with tempfile.TemporaryDirectory() as scratch:
        link = Path(scratch) / "debuglink"
        run("x86_64-w64-mingw32-objcopy", f"--dump-section=.gnu_debuglink={link}", str(dll), str(Path(scratch) / "copy"))
        content = link.read_bytes()
    name = content.split(b"\0", 1)[0].decode()
    crc = struct.unpack_from("<I", content, len(content) - 4)[0]
    actual = zlib.crc32(debug.read_bytes()) & 0xFFFFFFFF
    print(f"{dll.name}: .gnu_debuglink {name} crc 0x{crc:08x} (file crc 0x{actual:08x})")
    if name != debug.name or crc != actual:
        fault(f"{dll.name}'s debug link names {name} with CRC 0x{crc:08x}; {debug.name} has CRC 0x{actual:08x}")
    check_symbolised(dll, debug, dump)


def archive_members(data):
    """(name, bytes) of every member of a System V / COFF archive."""
    if not data.startswith(b"!<arch>\n"):
        raise ValueError("not an archive")
    position, names = 8, b""
    while position + 60 <= len(data):
        header = data[position:position + 60]
        name = header[:16].decode().strip()
        size = int(header[48:58].decode().strip())
        body = data[position + 60:position + 60 + size]
        if name == "//":
            names = body
        elif name.startswith("/") and name[1:].isdigit():
            offset = int(name[1:])
            yield names[offset:names.index(b"\n", offset)].decode().rstrip("/"), body
        elif name != "/":
            yield name.rstrip("/"), body
        position += 60 + size + (size & 1)


def check_msvc_import_library(lib, exports):
    imported = {}
    for member, body in archive_members(lib.read_bytes()):
        sig1, sig2, _version, machine = struct.unpack_from("<HHHH", body)
        if (sig1, sig2) != (0, 0xFFFF):
            continue  # the import descriptor and the null thunk: regular COFF objects
        _stamp, _size, _hint, kind = struct.unpack_from("<IIHH", body, 8)
        symbol, dll = body[20:].split(b"\0")[:2]
        imported[symbol.decode()] = (dll.decode(), machine, kind & 3, (kind >> 2) & 7)
    for name in exports:
        if name not in imported:
            fault(f"{lib.name} has no import object for {name}")
            continue
        dll, machine, kind, name_type = imported[name]
        # IMAGE_FILE_MACHINE_AMD64, IMPORT_OBJECT_CODE, IMPORT_OBJECT_NAME (the name as it stands)
        if (dll, machine, kind, name_type) != ("qz34_ic.dll", 0x8664, 0, 1):
            fault(f"{lib.name}: {name} imports from {dll}, machine 0x{machine:x}, type {kind}, name type {name_type}")
    extra = sorted(set(imported) - set(exports))
    if extra:
        fault(f"{lib.name} imports names the .def file does not list: {extra}")
    print(f"{lib.name}: {len(imported)} short import objects, all x64 code imports by name from "
          f"{sorted({v[0] for v in imported.values()})}")


def check_nm(lib, exports):
    listing = run("llvm-nm", str(lib))
    members = {}
    current = None
    for line in listing.splitlines():
        if line.endswith(":"):
            current = line[:-1]
        elif line.strip():
            members.setdefault(line.split()[-1], set()).add(current)
    for name in exports:
        owners = members.get("__imp_" + name)
        if not owners:
            fault(f"llvm-nm {lib.name}: no __imp_{name}")
    print(f"llvm-nm {lib.name}: __imp_ symbols for {sum('__imp_' + n in members for n in exports)} of "
          f"{len(exports)} exports")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--def", dest="def_file", required=True)
    parser.add_argument("--header", required=True)
    parser.add_argument("--build-bin", required=True, help="the build's bin folder: which DLLs must be packaged")
    args = parser.parse_args()

    exports = def_exports(args.def_file)
    with tempfile.TemporaryDirectory() as scratch:
        with zipfile.ZipFile(args.zip) as archive:
            tops = {name.split("/")[0] for name in archive.namelist()}
            archive.extractall(scratch)
        expected_top = Path(args.zip).stem
        if tops != {expected_top}:
            fault(f"the zip should hold one folder {expected_top}, it holds {sorted(tops)}")
            return 1
        root = Path(scratch) / expected_top
        required = ["bin/qz34_ic.dll", "bin/qz34_ic.dll.debug", "lib/libqz34_ic.dll.a", "lib/qz34_ic.lib",
                    "include/qz34_ic.h", "lib/cmake/qz34_ic/qz34_icConfig.cmake",
                    "lib/cmake/qz34_ic/qz34_icConfigVersion.cmake", "README.md", "docs/index.md",
                    "examples/c-host/host.c", "examples/cpp-host/CMakeLists.txt"]
        if (Path(args.build_bin) / "qzsvggen.dll").is_file():
            required += ["bin/qzsvggen.dll", "bin/qzsvggen.dll.debug"]
        for path in required:
            if not (root / path).is_file():
                fault(f"the package lacks {path}")
        if (root / "include/qz34_ic.h").read_bytes() != Path(args.header).read_bytes():
            fault("include/qz34_ic.h differs from the source tree's header")
        version = re.search(r"qz34_ic-(\d+\.\d+\.\d+)-win-x64", expected_top).group(1)
        if f'set(PACKAGE_VERSION "{version}")' not in (root / "lib/cmake/qz34_ic/qz34_icConfigVersion.cmake").read_text():
            fault(f"the CMake version file does not carry {version}")

        dlls = sorted((root / "bin").glob("*.dll"))
        siblings = {dll.name.lower() for dll in dlls}  # shipped together in bin/
        for dll in dlls:
            check_dll(dll, exports if dll.name == "qz34_ic.dll" else None, siblings)
        check_msvc_import_library(root / "lib/qz34_ic.lib", exports)
        check_nm(root / "lib/qz34_ic.lib", exports)
        check_nm(root / "lib/libqz34_ic.dll.a", exports)
        if b"qz34_ic.dll\0" not in (root / "lib/libqz34_ic.dll.a").read_bytes():
            fault("libqz34_ic.dll.a does not name qz34_ic.dll")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
