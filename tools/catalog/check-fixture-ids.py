#!/usr/bin/env python3
"""Checks that the sample catalog still fits the device fixture: every id of hwids.txt not
marked fixture=compat must be a hardware id of some fixture device.

  check-fixture-ids.py --ids hwids.txt --generator zel-devfixture
"""
import argparse
import os
import subprocess
import sys
import tempfile


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ids", required=True)
    ap.add_argument("--generator", required=True)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        manifest = os.path.join(tmp, "devices.tsv")
        subprocess.run([args.generator, "--manifest", manifest], check=True)
        fixture = set()
        for line in open(manifest, encoding="utf-8"):
            fields = line.rstrip("\r\n").split("\t")
            if len(fields) >= 3:
                fixture.update(i.upper() for i in fields[2].split(", ") if i)
    missing = []
    for lineno, raw in enumerate(open(args.ids, encoding="utf-8"), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        hwid, *opts = line.split()
        if "fixture=compat" in opts:
            continue
        if hwid.upper() not in fixture:
            missing.append(f"{args.ids}:{lineno}: {hwid} is no hardware id of the fixture machine")
    for m in missing:
        print(m, file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
