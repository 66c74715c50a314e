#!/usr/bin/env python3
"""Reads what a Windows program asks of the loader, and checks it.

  pecheck.py imports PROGRAM            one line per imported function:
                                        "import DLL FUNCTION" or "delay DLL FUNCTION"
  pecheck.py allowlist [--delayed A.dll,B.drv] PROGRAM...
                                        fails when a program imports a DLL outside the allow list;
                                        COMCTL32 and gdiplus pass only when the program's manifest
                                        names their side-by-side assembly, and a delay-imported DLL
                                        only when it is one of --delayed (the ones our load hook
                                        takes from the system folder)
  pecheck.py hardening PROGRAM MAP      fails unless the program is ASLR (relocatable, dynamic
                                        base; high-entropy on 64-bit) and DEP compatible, and its
                                        linker map shows the stack protector linked in

GNU ld does not fill the delay-import directory of the PE header: the descriptors dlltool's
delay-import libraries bring in sit in .text. Both places are read.
"""
import re
import struct
import sys

# Every process has these loaded before its first instruction (known DLLs and their kin), so a
# file of the same name beside the program is never used for them.
ALLOWED = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
           "oleaut32.dll", "msvcrt.dll"}
# Loaded through the program's manifest from the side-by-side store, never by search.
SIDE_BY_SIDE = {"comctl32.dll": "Microsoft.Windows.Common-Controls",
                "gdiplus.dll": "Microsoft.Windows.GdiPlus"}

DLL_NAME = re.compile(rb"[A-Za-z0-9_.\-]+\.(dll|drv|ocx|exe|cpl|sys)", re.I)


class Pe:
    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError(f"{path}: not a Windows program")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError(f"{path}: no PE header")
        (self.machine, nsect, _, _, _, optsize, self.characteristics) = struct.unpack_from(
            "<HHIIIHH", d, pe + 4)
        opt = pe + 24
        magic = struct.unpack_from("<H", d, opt)[0]
        self.is64 = magic == 0x20B
        self.dll_characteristics = struct.unpack_from("<H", d, opt + 70)[0]
        self.image_size = struct.unpack_from("<I", d, opt + 56)[0]
        dirs = opt + (112 if self.is64 else 96)
        ndirs = struct.unpack_from("<I", d, dirs - 4)[0]
        self.dirs = [struct.unpack_from("<II", d, dirs + 8 * i) for i in range(min(ndirs, 16))]
        self.sections = []
        sect = opt + optsize
        for i in range(nsect):
            name, vsize, va, rawsize, rawptr = struct.unpack_from("<8sIIII", d, sect + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("latin-1"), va, max(vsize, rawsize),
                                  rawptr, rawsize))

    def offset(self, rva):
        for _, va, size, rawptr, rawsize in self.sections:
            if va <= rva < va + size and rva - va < rawsize:
                return rawptr + rva - va
        return None

    def cstr(self, rva, limit=512):
        off = self.offset(rva)
        if off is None:
            return None
        end = self.data.find(b"\0", off, off + limit)
        return None if end < 0 else self.data[off:end]

    def thunk_names(self, rva):
        """Names (or #ordinals) of a null-terminated thunk array; None when it is not one."""
        size, fmt, flag = (8, "<Q", 1 << 63) if self.is64 else (4, "<I", 1 << 31)
        names = []
        for _ in range(4096):
            off = self.offset(rva)
            if off is None or off + size > len(self.data):
                return None
            value = struct.unpack_from(fmt, self.data, off)[0]
            if value == 0:
                return names
            if value & flag:
                names.append(f"#{value & 0xFFFF}")
            else:
                name = self.cstr((value & 0x7FFFFFFF) + 2)
                if name is None or not re.fullmatch(rb"[A-Za-z0-9_@?$.]+", name):
                    return None
                names.append(name.decode("ascii"))
            rva += size
        return None

    def imports(self):
        rva, size = self.dirs[1] if len(self.dirs) > 1 else (0, 0)
        out = []
        while rva and size:
            off = self.offset(rva)
            if off is None:
                break
            ilt, _, _, name_rva, iat = struct.unpack_from("<IIIII", self.data, off)
            if name_rva == 0:
                break
            dll = self.cstr(name_rva).decode("ascii", "replace")
            for fn in self.thunk_names(ilt or iat) or []:
                out.append(("import", dll, fn))
            rva += 20
        return out

    def delay_descriptor(self, off):
        """A delay-import descriptor (RVA form) at this file offset, or None."""
        attrs, name, hmod, iat, intable, bound, unload, stamp = struct.unpack_from(
            "<8I", self.data, off)
        if attrs != 1 or bound or unload or stamp:
            return None
        if not all(0 < r < self.image_size for r in (name, hmod, iat, intable)):
            return None
        dll = self.cstr(name, 260)
        if dll is None or not DLL_NAME.fullmatch(dll):
            return None
        names = self.thunk_names(intable)
        if not names:
            return None
        return dll.decode("ascii"), names

    def delay_imports(self):
        found = {}
        rva, size = self.dirs[13] if len(self.dirs) > 13 else (0, 0)
        off = self.offset(rva) if rva else None
        while off is not None and size and off + 32 <= len(self.data):
            hit = self.delay_descriptor(off)
            if hit is None:
                break
            found[off] = hit
            off += 32
        for name, _, _, rawptr, rawsize in self.sections:
            if name.startswith(".debug"):
                continue
            for off in range(rawptr, rawptr + rawsize - 31, 4):
                if self.data[off] == 1 and off not in found:
                    hit = self.delay_descriptor(off)
                    if hit:
                        found[off] = hit
        return [("delay", dll, fn) for dll, names in found.values() for fn in names]

    def manifest(self):
        """The program's own manifest (resource type 24), not one of a program it carries."""
        base_rva, size = self.dirs[2] if len(self.dirs) > 2 else (0, 0)
        base = self.offset(base_rva) if size else None
        if base is None:
            return ""

        def first_entry(table_off, want_id=None):
            named, ids = struct.unpack_from("<HH", self.data, table_off + 12)
            for i in range(named + ids):
                ident, target = struct.unpack_from("<II", self.data, table_off + 16 + 8 * i)
                if want_id is None or (not ident & 0x80000000 and ident == want_id):
                    return target
            return None

        target = first_entry(base, 24)
        for _ in range(2):  # the manifest's id, then its language
            if target is None or not target & 0x80000000:
                return ""
            target = first_entry(base + (target & 0x7FFFFFFF))
        if target is None or target & 0x80000000:
            return ""
        data_rva, data_size = struct.unpack_from("<II", self.data, base + target)
        off = self.offset(data_rva)
        return "" if off is None else self.data[off:off + data_size].decode("utf-8", "replace")


def cmd_imports(path):
    pe = Pe(path)
    for kind, dll, fn in pe.imports() + pe.delay_imports():
        print(kind, dll, fn)
    return 0


def cmd_allowlist(paths, delayed_ok):
    failed = False
    for path in paths:
        pe = Pe(path)
        manifest = pe.manifest()
        bad = []
        dlls = sorted({(kind, dll.lower()) for kind, dll, _ in pe.imports() + pe.delay_imports()},
                      key=lambda kd: (kd[1], kd[0]))
        for kind, dll in dlls:
            if dll in ALLOWED:
                continue
            if kind == "delay":
                if dll not in delayed_ok:
                    bad.append(dll + " (delay-loaded without our system-folder hook)")
                continue
                continue
            assembly = SIDE_BY_SIDE.get(dll)
            if assembly and re.search(r'name="%s"' % re.escape(assembly), manifest, re.I):
                continue
            bad.append(dll + (" (no side-by-side assembly in the manifest)" if assembly else ""))
        name = path.rsplit("/", 1)[-1]
        delayed = sorted({dll for kind, dll in dlls if kind == "delay"})
        if bad:
            failed = True
            print(f"{name}: imports outside the allow list: {', '.join(bad)}")
        else:
            print(f"{name}: static imports all allowed; delay-loaded: {', '.join(delayed) or 'none'}")
    return 1 if failed else 0


def cmd_hardening(path, map_path):
    pe = Pe(path)
    problems = []
    flags = pe.dll_characteristics
    if not flags & 0x0040:
        problems.append("no dynamic base (ASLR)")
    if not flags & 0x0100:
        problems.append("not NX compatible (DEP)")
    if pe.is64 and not flags & 0x0020:
        problems.append("no high-entropy virtual addresses")
    if pe.characteristics & 0x0001 or not (len(pe.dirs) > 5 and pe.dirs[5][1]):
        problems.append("relocations stripped: the loader cannot move it")
    with open(map_path, encoding="latin-1") as f:
        linked = f.read()
    for symbol in ("__stack_chk_fail", "__stack_chk_guard"):
        if not re.search(r"\b_?%s\b" % symbol, linked):
            problems.append(f"{symbol} not linked in (no stack protector)")
    name = path.rsplit("/", 1)[-1]
    if problems:
        print(f"{name}: {'; '.join(problems)}")
        return 1
    print(f"{name}: DllCharacteristics 0x{flags:04x}, relocatable, stack protector linked in")
    return 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "imports":
        return cmd_imports(argv[1])
    if len(argv) >= 2 and argv[0] == "allowlist":
        delayed = set()
        if argv[1] == "--delayed" and len(argv) >= 4:
            delayed = {n.lower() for n in argv[2].split(",") if n}
            argv = argv[2:]
        return cmd_allowlist(argv[1:], delayed)
    if len(argv) == 3 and argv[0] == "hardening":
        return cmd_hardening(argv[1], argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
