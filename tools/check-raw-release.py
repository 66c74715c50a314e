#!/usr/bin/env python3
"""Fails on a raw release call in product sources outside core/win.

Every handle the programs hold has an owner in core/win that releases it, and counts itself
so the live-object tests can see a leak (Wine's own counters are stubs). A release call written
by hand elsewhere means a handle that bypasses both: this check lists every such line.

    check-raw-release.py SOURCE_ROOT [FOLDER...]

Scope: the folders the shipped programs and the helper are built from. Not checked:
  core/win          the owners themselves;
  tests, */test     tests drive the programs with the bare API on purpose, to see what the
                    owners do from outside;
  bench             the floor programs measure the bare API without any owner;
  fuzz, tools       harnesses and native build tools, not shipped;
  partner           the stand-in partner installers of the local build (plain C, test
                    material, never shipped).
"""
import os
import re
import sys

# What core/win's owners release (THandle, TGdiObject, TRegion, TMemoryDC, TWindowDC,
# TBufferedPaint, TFindFile, TRegKey, TModule, TIcon, TImageList, TInetHandle, the CryptoAPI
# owners, TDevInfoSet, TMappedView, TLocalMem, TCriticalSection, the COM owners, GDI+,
# the work folder's lock and the launcher's token work).
RELEASE_CALLS = [
    "CloseHandle", "DeleteObject", "DeleteDC", "ReleaseDC", "EndPaint", "FindClose",
    "RegCloseKey", "FreeLibrary", "DestroyIcon", "ImageList_Destroy", "InternetCloseHandle",
    "CryptReleaseContext", "CryptDestroyHash", "CryptDestroyKey",
    "SetupDiDestroyDeviceInfoList", "UnmapViewOfFile", "LocalFree", "DeleteCriticalSection",
    "SysFreeString", "VariantClear", "CoUninitialize", "GdiplusShutdown", "FreeSid",
    "FreeEnvironmentStringsW", "ReleaseMutex",
]
DEFAULT_FOLDERS = ["core", "devices", "service", "scan", "install", "ui", "cli", "devput",
                   "resources"]
EXCLUDED_PREFIXES = ["core/win/"]
EXCLUDED_PARTS = {"test", "tests"}
SOURCE_SUFFIXES = (".cpp", ".h", ".c", ".inc")

CALL = re.compile(r"(?<![A-Za-z0-9_.>])(?:::)?(" + "|".join(RELEASE_CALLS) + r")\s*\(")
# Comments and literals, so that a name mentioned in a comment or a text is no call.
NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def blank(match):
    # Keeps the line breaks so that line numbers stay right.
    return re.sub(r"[^\n]", " ", match.group(0))


def offences(root, rel):
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        text = f.read()
    code = NOISE.sub(blank, text)
    lines = text.split("\n")
    for number, line in enumerate(code.split("\n"), 1):
        for m in CALL.finditer(line):
            yield number, m.group(1), lines[number - 1].strip()


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    folders = argv[2:] or DEFAULT_FOLDERS
    found = []
    for folder in folders:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
            dirnames[:] = sorted(d for d in dirnames if d not in EXCLUDED_PARTS)
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                if any(rel.startswith(p) for p in EXCLUDED_PREFIXES):
                    continue
                for number, call, line in offences(root, rel):
                    found.append(f"{rel}:{number}: {call}: {line}")
    for line in found:
        print(line)
    sys.stdout.flush()
    if found:
        print(f"{len(found)} raw release call(s) outside core/win: hold the handle in its owner "
              "(core/win) instead", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
