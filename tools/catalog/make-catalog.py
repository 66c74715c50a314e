#!/usr/bin/env python3
"""Makes the sample catalog of the reference driver service: small synthetic driver packages
(a zip holding an INF, a driver file and the signed catalog of both) for the hardware ids listed
in hwids.txt, and the two phone-support images. Nothing in it is a real driver.

  make-catalog.py --ids hwids.txt --out DIR --pki DIR [--driver-pe FILE] [--phone-pictures DIR]
                  [--large-mb N [--large-id ID]]

--pki: the test PKI (make-pki.py); every package's .cat is signed by its code-signing
certificate. --driver-pe: a tiny PE image (sample-driver.c) every package carries as its .sys;
without it the .sys files are random bytes.

--phone-pictures: a folder with phsp1.png and phsp2.png (drawn by resources/art); without it the
two images are small plain squares.

hwids.txt: one hardware or compatible id per line, optionally followed by key=value options:
package= (archive name without .zip), class= (setup class name), date= (yyyy-mm-dd),
version=, provider= ("_" for blanks), inf= (path of the INF inside the archive, "/" between
folders), desc= (device description, "_" for blanks), utf16=1 (INF saved as UTF-16LE),
hash=sha256 (a SHA-256 catalog; SHA-1 otherwise), fixture=compat (read by check-fixture-ids.py
only).
Ids without package= go into one package per bus and vendor. The output is the same bytes on
every run, so archive sizes and digests only change when this script or the list does.
"""
import argparse
import os
import random
import re
import struct
import sys
import zipfile
import zlib

import catsign

CLASSES = {
    "System": "{4D36E97D-E325-11CE-BFC1-08002BE10318}",
    "Net": "{4D36E972-E325-11CE-BFC1-08002BE10318}",
    "Display": "{4D36E968-E325-11CE-BFC1-08002BE10318}",
    "MEDIA": "{4D36E96C-E325-11CE-BFC1-08002BE10318}",
    "USB": "{36FC9E60-C465-11CF-8056-444553540000}",
    "HIDClass": "{745A17A0-74D3-11D0-B6FE-00A0C90F57DA}",
    "Keyboard": "{4D36E96B-E325-11CE-BFC1-08002BE10318}",
    "Mouse": "{4D36E96F-E325-11CE-BFC1-08002BE10318}",
    "hdc": "{4D36E96A-E325-11CE-BFC1-08002BE10318}",
    "SCSIAdapter": "{4D36E97B-E325-11CE-BFC1-08002BE10318}",
    "Bluetooth": "{E0CBF06C-CD8B-4647-BB8A-263B43F0F974}",
    "Image": "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}",
    "Ports": "{4D36E978-E325-11CE-BFC1-08002BE10318}",
    "Monitor": "{4D36E96E-E325-11CE-BFC1-08002BE10318}",
    "SmartCardReader": "{50DD5230-BA8A-11D1-BF5D-0000F805F530}",
}
BUS_CLASS = {"PCI": "System", "USB": "USB", "HDAUDIO": "MEDIA", "ACPI": "System",
             "HID": "HIDClass", "ROOT": "System", "DISPLAY": "Monitor"}
FIXED_TIME = (2025, 1, 1, 0, 0, 0)


def default_package(hwid):
    bus = hwid.split("\\", 1)[0].lower()
    m = re.search(r"(VEN|VID)_([0-9A-Za-z]+)", hwid)
    return f"{bus}-{m.group(1).lower()}_{m.group(2).lower()}" if m else bus


def read_ids(path):
    packages = {}
    for lineno, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        hwid, *opts = line.split()
        options = {}
        for opt in opts:
            if "=" not in opt:
                sys.exit(f"{path}:{lineno}: option without '=': {opt}")
            key, value = opt.split("=", 1)
            options[key] = value
        name = options.get("package", default_package(hwid))
        pkg = packages.setdefault(name, {"ids": [], "options": {}})
        pkg["ids"].append((hwid, options.get("desc", "").replace("_", " ")))
        for key, value in options.items():
            if key not in ("desc", "fixture"):
                pkg["options"][key] = value
    return packages


def inf_text(name, ids, opts, sysfile):
    cls = opts.get("class") or BUS_CLASS.get(ids[0][0].split("\\", 1)[0].upper(), "System")
    guid = CLASSES.get(cls, CLASSES["System"])
    y, m, d = opts.get("date", "2025-03-14").split("-")
    version = opts.get("version", "10.0.%d.%d" % (len(name) % 7 + 1, sum(map(ord, name)) % 997))
    provider = opts.get("provider", "Zelmarine Sample Drivers").replace("_", " ")
    lines = [
        "; Synthetic driver package of the Zelmarine sample catalog: it installs nothing useful.",
        "[Version]",
        'Signature="$WINDOWS NT$"',
        f"Class={cls}",
        f"ClassGuid={guid}",
        "Provider=%Prov%",
        f"DriverVer={m}/{d}/{y},{version}",
        f"CatalogFile={name}.cat",
        "",
        "[Manufacturer]",
        "%Prov%=Models,NTx86,NTamd64",
        "",
    ]
    for deco in ("NTx86", "NTamd64"):
        lines.append(f"[Models.{deco}]")
        for i, (hwid, desc) in enumerate(ids, 1):
            lines.append(f"%Dev{i}% = DrvInstall, {hwid}")
        lines.append("")
    lines += [
        "[DrvInstall]",
        "CopyFiles=DrvFiles",
        "",
        "[DrvFiles]",
        sysfile,
        "",
        "[DestinationDirs]",
        "DefaultDestDir=12",
        "",
        "[SourceDisksNames]",
        "1=%Disk%",
        "",
        "[SourceDisksFiles]",
        f"{sysfile}=1",
        "",
        "[Strings]",
        f'Prov="{provider}"',
        'Disk="Zelmarine sample disk"',
    ]
    for i, (hwid, desc) in enumerate(ids, 1):
        lines.append(f'Dev{i}="{desc or "Sample device " + hwid.split(chr(92))[-1]}"')
    return "\r\n".join(lines) + "\r\n"


def add(zf, name, data, method=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name, FIXED_TIME)
    info.compress_type = method
    info.external_attr = 0o644 << 16
    zf.writestr(info, data)


def write_package(out, name, ids, opts, pki, driver_pe):
    rnd = random.Random(name)
    sysfile = f"{name.replace('-', '_')}.sys"
    text = inf_text(name, ids, opts, sysfile)
    inf_bytes = (b"\xff\xfe" + text.encode("utf-16-le")) if opts.get("utf16") == "1" else text.encode("ascii")
    inf_path = opts.get("inf", f"{name}.inf")
    folder = os.path.dirname(inf_path)
    sys_bytes = driver_pe or bytes(rnd.getrandbits(8) for _ in range(2048 + rnd.randrange(6144)))
    catalog = catsign.sign_catalog([(os.path.basename(inf_path), inf_bytes), (sysfile, sys_bytes)],
                                   pki.signer, opts.get("hash", "sha1"), list_id=name)
    path = os.path.join(out, name + ".zip")
    with zipfile.ZipFile(path, "w") as zf:
        add(zf, inf_path, inf_bytes)
        add(zf, os.path.join(folder, sysfile) if folder else sysfile, sys_bytes)
        add(zf, os.path.join(folder, name + ".cat") if folder else name + ".cat", catalog)


def png(width, height, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def write_large(out, megabytes, hwid, pki):
    rnd = random.Random("large")
    path = os.path.join(out, "large-sample.zip")
    text = inf_text("large-sample", [(hwid, "Large sample device")],
                    {"date": "2026-01-01", "version": "99.0.0.1"}, "large_sample.sys")
    # Incompressible, so the archive is as large as asked for.
    sys_bytes = rnd.randbytes(megabytes * 1024 * 1024)
    inf_bytes = text.encode("ascii")
    catalog = catsign.sign_catalog([("large-sample.inf", inf_bytes), ("large_sample.sys", sys_bytes)],
                                   pki.signer, list_id="large-sample")
    with zipfile.ZipFile(path, "w") as zf:
        add(zf, "large-sample.inf", inf_bytes)
        add(zf, "large_sample.sys", sys_bytes, zipfile.ZIP_STORED)
        add(zf, "large-sample.cat", catalog)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--ids", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--pki", required=True)
    ap.add_argument("--driver-pe", default="")
    ap.add_argument("--phone-pictures", default="")
    ap.add_argument("--large-mb", type=int, default=0)
    ap.add_argument("--large-id", default="PCI\\VEN_ZEL0&DEV_0BIG")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old.endswith(".zip"):
            os.remove(os.path.join(args.out, old))
    packages = read_ids(args.ids)
    pki = catsign.TestPki(args.pki)
    driver_pe = b""
    if args.driver_pe:
        with open(args.driver_pe, "rb") as f:
            driver_pe = f.read()
    for name, pkg in sorted(packages.items()):
        write_package(args.out, name, pkg["ids"], pkg["options"], pki, driver_pe)
    plain = {"phsp1.png": png(8, 8, (0x1E, 0x6F, 0xC8)), "phsp2.png": png(8, 8, (0xF0, 0x9A, 0x1C))}
    for name, data in plain.items():
        if args.phone_pictures:
            with open(os.path.join(args.phone_pictures, name), "rb") as f:
                data = f.read()
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(data)
    if args.large_mb > 0:
        write_large(args.out, args.large_mb, args.large_id, pki)
    print(f"make-catalog: {len(packages)} packages in {args.out}")


if __name__ == "__main__":
    main()
