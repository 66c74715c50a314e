#!/usr/bin/env python3
"""Makes the test PKI of the sample and fixture catalogs (catsign.TestPki) in a folder, once:
keys made before are kept, so catalogs keep their bytes from one build to the next. Also writes
testroot.reg, which puts the test root into a Wine prefix's root store (tools/fixture/import.sh).

  make-pki.py --out DIR
"""
import argparse
import os

import catsign


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    pki = catsign.TestPki(args.out)
    with open(os.path.join(args.out, "testroot.reg"), "w", newline="") as f:
        f.write(catsign.root_store_reg(pki.root.dump()))
    print(f"make-pki: test PKI in {args.out}")


if __name__ == "__main__":
    main()
