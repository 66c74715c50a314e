#!/usr/bin/env python3
"""Checks our catalogs with osslsigncode, a reader that shares no code with ours: the driver file
of every sample package and of the signed fixtures is found in its catalog under a signature
that chains to the test root exactly when the fixture says so, and our Authenticode image hash
of the sample driver is the one osslsigncode computes when it signs that file.

  check-catalogs.py --pki DIR --driver-pe FILE --sample DIR --fixtures DIR
"""
import argparse
import csv
import os
import re
import subprocess
import sys
import tempfile
import zipfile

import catsign


def verify(work, sys_path, cat_path, root_pem):
    r = subprocess.run(["osslsigncode", "verify", "-in", sys_path, "-catalog", cat_path,
                        "-CAfile", root_pem, "-TSA-CAfile", root_pem],
                       capture_output=True, text=True, cwd=work)
    return r.returncode == 0 and "Succeeded" in r.stdout


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("--pki", "--driver-pe", "--sample", "--fixtures"):
        ap.add_argument(name, required=True)
    args = ap.parse_args()
    pki = catsign.TestPki(args.pki)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        root_pem = os.path.join(work, "root.pem")
        signer_pem = os.path.join(work, "signer.pem")
        for cert, path in ((pki.root, root_pem), (pki.signer.cert, signer_pem)):
            catsign.openssl("x509", "-inform", "DER", "-out", path, data=cert.dump())

        pe = open(args.driver_pe, "rb").read()
        for hash_name in ("sha1", "sha256"):
            signed = os.path.join(work, f"signed-{hash_name}.sys")
            subprocess.run(["osslsigncode", "sign", "-certs", signer_pem, "-key", pki.signer.key,
                            "-h", hash_name, "-in", args.driver_pe, "-out", signed],
                           check=True, capture_output=True)
            out = subprocess.run(["osslsigncode", "verify", "-in", signed], capture_output=True,
                                 text=True).stdout
            theirs = re.search(r"Calculated message digest\s*:\s*([0-9A-F]+)", out).group(1)
            ours = catsign.member_hash(pe, hash_name)[0].hex().upper()
            ours_signed = catsign.member_hash(open(signed, "rb").read(), hash_name)[0].hex().upper()
            if not (theirs == ours == ours_signed):
                failures.append(f"{hash_name} image hash: osslsigncode {theirs}, ours {ours}, "
                                f"ours of the signed file {ours_signed}")

        for name in sorted(os.listdir(args.sample)):
            if not name.endswith(".zip"):
                continue
            folder = os.path.join(work, name[:-4])
            with zipfile.ZipFile(os.path.join(args.sample, name)) as zf:
                zf.extractall(folder)
            found = {os.path.splitext(f)[1]: os.path.join(d, f)
                     for d, _, files in os.walk(folder) for f in files}
            if ".cat" not in found or ".sys" not in found:
                failures.append(f"{name}: no .cat or .sys")
            elif not verify(work, found[".sys"], found[".cat"], root_pem):
                failures.append(f"{name}: osslsigncode does not find its driver signed")

        with open(os.path.join(args.fixtures, "cases.tsv")) as f:
            rows = list(csv.DictReader(f, delimiter="\t"))
        seen = set()
        for row in rows:
            case = row["case"]
            if case in seen or row["signature"] == "-":
                continue
            seen.add(case)
            folder = os.path.join(args.fixtures, case)
            # The driver file is found signed unless the signature fails or the PE was changed.
            expected = row["signature"] == "Good" and case != "pe-changed"
            got = verify(work, os.path.join(folder, "zelfix.sys"), os.path.join(folder, "zelfix.cat"),
                         root_pem)
            if got != expected:
                failures.append(f"fixture {case}: osslsigncode says {'signed' if got else 'refused'}")
    for line in failures:
        print("check-catalogs:", line, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("check-catalogs: osslsigncode agrees")


if __name__ == "__main__":
    main()
