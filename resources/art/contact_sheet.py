"""Lays every picture on one contact sheet, a band a family, each labelled with its name.

    contact_sheet.py ARTWORK_LIST MONTAGE CONVERT OUT.png [ICO ...]

ARTWORK_LIST is the build's artwork.list (name|kind|w|h|family|file a line); the icon groups
given after OUT are added as a last band, every size shown.
"""
import os
import subprocess
import sys
import tempfile

SHEET_WIDTH = 1560


def main(argv):
    listing, montage, convert, out = argv[1:5]
    groups = argv[5:]
    families = {}
    for line in open(listing, encoding="utf-8"):
        if line.strip():
            name, kind, w, h, family, path = line.strip().split("|")
            families.setdefault(family, []).append((int(w), path))
    if groups:
        families["program and tray icons"] = [(64, g) for g in groups]
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        bands = []
        for i, (family, pics) in enumerate(families.items()):
            widest = max(w for w, _ in pics)
            cols = max(1, min(len(pics), SHEET_WIDTH // (max(widest, 90) + 16)))
            band = os.path.join(tmp, f"{i:02d}.png")
            subprocess.run([montage, "-label", "%t", *[p for _, p in pics],
                            "-tile", f"{cols}x", "-geometry", "+8+6", "-pointsize", "10",
                            "-background", "#E9ECEF", "-title", family, band], check=True)
            bands.append(band)
        subprocess.run([convert, *bands, "-background", "#E9ECEF", "-gravity", "NorthWest",
                        "-append", out], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
