#!/usr/bin/env python3
"""Makes the packages the package checks are tested with, one folder per case, for one device of
the fixture machine (the Realtek card reader: its driver is 04/09/2020, 10.0.18362.31259).
Writes DIR/<case>/ (the unpacked package), DIR/cases.tsv (one row per check: case folder,
system, offer, expected outcome) and DIR/README.md (the same table for people).

  make-verify-fixtures.py --out DIR --pki DIR --driver-pe FILE
"""
import argparse
import os
import shutil
import struct

import catsign

HWID = "PCI\\VEN_10EC&DEV_5287&SUBSYS_50871458"
OTHER_HWID = "PCI\\VEN_10EC&DEV_5229&SUBSYS_50871458"
DEVICE = "PCI\\VEN_10EC&DEV_5287&SUBSYS_50871458&REV_01\\3&11583659&0&E5"
INSTALLED = ("04/09/2020", "10.0.18362.31259")
NEWER = ("05/02/2024", "10.0.22621.31300")
OFFER_DATE = "2024-05-02"
CLASS_GUID = "{50DD5230-BA8A-11D1-BF5D-0000F805F530}"
PKG = "zelfix"

VERIFIED = "verified"
NOT_FOR_DEVICE = "not for this device"
DIFFERS = "differs from the offer"
NOT_NEWER = "not newer than installed"
NOT_SIGNED = "not signed"
BAD_SIGNATURE = "bad signature"
CHANGED = "file changed after signing"


def inf_text(driver_ver=NEWER, decorations=("NTx86", "NTamd64"), hwid=HWID, catalog=True):
    lines = ["; A package of the verification fixtures (see README.md beside it).",
             "[Version]", 'Signature="$WINDOWS NT$"', "Class=SmartCardReader",
             f"ClassGuid={CLASS_GUID}", "Provider=%Prov%",
             f"DriverVer={driver_ver[0]},{driver_ver[1]}"]
    if catalog:
        lines.append(f"CatalogFile={PKG}.cat")
    lines += ["", "[Manufacturer]", "%Prov%=Models," + ",".join(decorations), ""]
    for deco in decorations:
        lines += [f"[Models.{deco}]", f"%Dev% = DrvInstall, {hwid}", ""]
    lines += ["[DrvInstall]", "CopyFiles=DrvFiles", "", "[DrvFiles]", f"{PKG}.sys", f"{PKG}.dat", "",
              "[DestinationDirs]", "DefaultDestDir=12", "", "[SourceDisksNames]", "1=%Disk%", "",
              "[SourceDisksFiles]", f"{PKG}.sys=1", f"{PKG}.dat=1", "", "[Strings]",
              'Prov="Zelmarine Fixture Drivers"', 'Disk="Zelmarine fixture disk"',
              'Dev="Zelmarine fixture card reader"']
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


DATA = b"Settings the fixture driver would read.\r\n" * 8


def flip(data, offset):
    out = bytearray(data)
    out[offset] ^= 0x01
    return bytes(out)


def pe_code_offset(pe):
    """An offset inside the first section's raw data: a change there is a change of code."""
    e = struct.unpack_from("<I", pe, 0x3C)[0]
    sections = e + 24 + struct.unpack_from("<H", pe, e + 20)[0]
    raw_ptr = struct.unpack_from("<I", pe, sections + 20)[0]
    return raw_ptr + 4


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True)
    ap.add_argument("--pki", required=True)
    ap.add_argument("--driver-pe", required=True)
    args = ap.parse_args()
    pki = catsign.TestPki(args.pki)
    with open(args.driver_pe, "rb") as f:
        pe = f.read()
    checksum_at = catsign.pe_layout(pe)[0]
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)

    rows = []

    def case(name, what, inf=None, signer=pki.signer, hash_name="sha1", timestamp=None,
             after=None, catalog=True, checks=(), rfc3161=False):
        """after(files, catalog) changes the package once it is signed; checks: (system, offer
        date, offer version, expected, signature verdict)."""
        files = {f"{PKG}.inf": inf or inf_text(), f"{PKG}.sys": pe, f"{PKG}.dat": DATA}
        cat = catsign.sign_catalog(sorted(files.items()), signer, hash_name, list_id=name,
                                   timestamp=timestamp, rfc3161=rfc3161)
        if after:
            cat = after(files, cat)
        folder = os.path.join(args.out, name)
        os.makedirs(folder)
        for file_name, data in files.items():
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(data)
        if catalog:
            with open(os.path.join(folder, f"{PKG}.cat"), "wb") as f:
                f.write(cat)
        for system, date, vers, expected, verdict in checks or [("any", OFFER_DATE, NEWER[1],
                                                                  VERIFIED, "Good")]:
            rows.append((name, system, HWID, date, vers, expected, verdict, what))

    def set_file(file_name, change):
        def after(files, cat):
            files[file_name] = change(files[file_name])
            return cat
        return after

    def tamper_catalog(files, cat):
        # The list identifier sits inside the signed content; the message still parses.
        list_id = catsign.hashlib.md5(b"catalog-tampered").digest()
        at = cat.index(list_id)
        return flip(cat, at)

    bad = lambda expected, verdict: [("any", OFFER_DATE, NEWER[1], expected, verdict)]
    case("good", "signed, for the device, newer, as offered")
    case("good-sha256", "as good, with a SHA-256 catalog", hash_name="sha256")
    case("pe-checksum-changed", "the driver's PE checksum field changed after signing (outside "
         "the image hash)", after=set_file(f"{PKG}.sys", lambda d: flip(d, checksum_at)))
    case("expired-timestamped", "signer expired in 2022, timestamped in 2021",
         signer=pki.expired, timestamp=(pki.tsa, catsign.utc(2021, 3, 1)))
    case("inf-changed", "the INF changed after signing",
         after=set_file(f"{PKG}.inf", lambda d: d + b"; changed\r\n"), checks=bad(CHANGED, "Good"))
    case("file-changed", "a flat file named in SourceDisksFiles changed after signing",
         after=set_file(f"{PKG}.dat", lambda d: flip(d, 5)), checks=bad(CHANGED, "Good"))
    case("pe-changed", "a byte of the driver's code changed after signing",
         after=set_file(f"{PKG}.sys", lambda d: flip(d, pe_code_offset(d))),
         checks=bad(CHANGED, "Good"))
    case("catalog-tampered", "a byte of the catalog's signed content flipped",
         after=tamper_catalog, checks=bad(BAD_SIGNATURE, "BadSignature"))
    case("untrusted", "signed under a root the machine does not trust", signer=pki.stranger,
         checks=bad(BAD_SIGNATURE, "Untrusted"))
    case("wrong-use", "signed by a certificate for server authentication only",
         signer=pki.wrong_use, checks=bad(BAD_SIGNATURE, "BadSignature"))
    case("expired-no-timestamp", "signer expired in 2022, no timestamp", signer=pki.expired,
         checks=bad(BAD_SIGNATURE, "Expired"))
    case("timestamp-elsewhere", "signer expired in 2022; the timestamp countersigns another "
         "signature", signer=pki.expired,
         timestamp=(pki.tsa, catsign.utc(2021, 3, 1), b"another catalog's signature"),
         checks=bad(BAD_SIGNATURE, "Expired"))
    case("timestamp-untrusted", "signer expired in 2022; timestamped by a certificate under a "
         "root the machine does not trust", signer=pki.expired,
         timestamp=(pki.stranger, catsign.utc(2021, 3, 1)), checks=bad(BAD_SIGNATURE, "Expired"))
    case("expired-rfc3161", "signer expired in 2022, an RFC 3161 timestamp token of 2021",
         signer=pki.expired, hash_name="sha256", rfc3161=True,
         timestamp=(pki.tsa, catsign.utc(2021, 3, 1)))
    case("rfc3161-elsewhere", "signer expired in 2022; the RFC 3161 token stamps another "
         "signature", signer=pki.expired, hash_name="sha256", rfc3161=True,
         timestamp=(pki.tsa, catsign.utc(2021, 3, 1), b"another catalog's signature"),
         checks=bad(BAD_SIGNATURE, "Expired"))
    case("no-catalog", "the INF names no catalog", inf=inf_text(catalog=False), catalog=False,
         checks=bad(NOT_SIGNED, "-"))
    case("catalog-missing", "the INF names a catalog the package lacks", catalog=False,
         checks=bad(NOT_SIGNED, "-"))
    case("other-device", "the INF's models name another device", inf=inf_text(hwid=OTHER_HWID),
         checks=bad(NOT_FOR_DEVICE, "Good"))
    case("amd64-only", "only an NTamd64 models section", inf=inf_text(decorations=("NTamd64",)),
         checks=[("x86", OFFER_DATE, NEWER[1], NOT_FOR_DEVICE, "Good"),
                 ("amd64", OFFER_DATE, NEWER[1], VERIFIED, "Good")])
    case("x86-only", "only an NTx86 models section", inf=inf_text(decorations=("NTx86",)),
         checks=[("amd64", OFFER_DATE, NEWER[1], NOT_FOR_DEVICE, "Good"),
                 ("x86", OFFER_DATE, NEWER[1], VERIFIED, "Good")])
    case("older", "DriverVer older than the installed driver",
         inf=inf_text(driver_ver=("10/14/2019", "10.0.18362.21316")),
         checks=[("any", "2019-10-14", "10.0.18362.21316", NOT_NEWER, "Good")])
    case("equal", "DriverVer equal to the installed driver", inf=inf_text(driver_ver=INSTALLED),
         checks=[("any", "2020-04-09", INSTALLED[1], NOT_NEWER, "Good")])
    case("differs-from-offer", "DriverVer is not what the service offered",
         checks=[("any", "2024-06-01", NEWER[1], DIFFERS, "Good"),
                 ("any", OFFER_DATE, "10.0.22621.31301", DIFFERS, "Good"),
                 ("any", OFFER_DATE, "", VERIFIED, "Good")])

    with open(os.path.join(args.out, "cases.tsv"), "w", newline="\n") as f:
        f.write("case\tsystem\toffer_hwid\toffer_date\toffer_vers\texpected\tsignature\n")
        for row in rows:
            f.write("\t".join(row[:7]) + "\n")
    write_readme(args.out, rows)
    print(f"make-verify-fixtures: {len(rows)} checks in {args.out}")


def write_readme(out, rows):
    lines = [
        "# Verification fixtures",
        "",
        "Made at build time by `tools/catalog/make-verify-fixtures.py`; every folder is one unpacked",
        f"package (`{PKG}.inf`, `{PKG}.sys`, a tiny PE image, `{PKG}.dat`, and `{PKG}.cat` unless",
        "the case has none). All are meant for one device of the fixture machine:",
        "",
        f"- device `{DEVICE}`",
        f"- installed driver `DriverVer={INSTALLED[0]},{INSTALLED[1]}`",
        f"- the offer names `{HWID}`; the packages that are newer carry "
        f"`DriverVer={NEWER[0]},{NEWER[1]}`",
        "",
        "Catalogs are signed by the test PKI (`native/catalog/pki`): \"Zelmarine Test Driver",
        "Signing\" under \"Zelmarine Test Root\", which the test and run prefixes trust. Today is",
        "assumed to lie between 2024 and 2049.",
        "",
        "`cases.tsv` holds the same rows for tests. `system` is the system the check runs for",
        "(`any`, `x86`, `amd64`); `expected` is the outcome of the package checks (`verified` or the",
        "reason of the refusal); `signature` is the verdict of the catalog's signature alone",
        "(`-`: no catalog).",
        "",
        "| case | what | system | offer date | offer version | expected | signature |",
        "|---|---|---|---|---|---|---|",
    ]
    for name, system, _, date, vers, expected, verdict, what in rows:
        lines.append(f"| `{name}` | {what} | {system} | {date} | {vers or '(empty)'} | {expected} "
                     f"| {verdict} |")
    with open(os.path.join(out, "README.md"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
