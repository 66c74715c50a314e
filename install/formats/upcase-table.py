#!/usr/bin/env python3
"""Writes the upper-case table the file system compares names with: every UTF-16 code unit that
has a simple (one to one) upper-case mapping inside the Basic Multilingual Plane, from Unicode's
UnicodeData.txt (Debian's unicode-data package). Names are compared code unit by code unit, so
surrogates and characters beyond the plane stay as they are.

    upcase-table.py UnicodeData.txt OUTPUT.inc"""
import sys


def main(source, output):
    pairs = []
    with open(source, encoding="ascii") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if len(fields) < 15 or not fields[12]:
                continue
            lower, upper = int(fields[0], 16), int(fields[12], 16)
            if lower <= 0xFFFF and upper <= 0xFFFF and lower != upper:
                pairs.append((lower, upper))
    pairs.sort()
    if len(pairs) < 1000 or (0x61, 0x41) not in pairs:
        sys.exit("upcase-table.py: %s does not look like UnicodeData.txt" % source)
    with open(output + ".tmp", "w", encoding="ascii") as out:
        out.write("// Generated from %s by install/formats/upcase-table.py; do not edit.\n"
                  % source)
        out.write("// Code unit and its simple upper-case mapping, ascending by code unit.\n")
        for lower, upper in pairs:
            out.write("{0x%04X, 0x%04X},\n" % (lower, upper))
    import os
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
