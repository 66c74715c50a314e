"""Lays every picture on one contact sheet, a band a family, each labelled with its name.

    contact_sheet.py ARTWORK_LIST MONTAGE CONVERT OUT.png [ICO ...]

ARTWORK_LIST is the build's artwork.list (name|kind|w|h|family|file a line); the icon groups
given after OUT are added as a last band, every size shown. Small pictures are shown enlarged
(pixel for pixel) so that their detail can be judged; each band says by how much.
"""
import os
import subprocess
import sys
import tempfile

SHEET_WIDTH = 1560
# Pictures made for a coloured place are shown on it.
BACKDROP = {"chrome": "#2470D4", "dialogs": "#2470D4", "wait": "#404040", "chooser": "#282828"}


def zoom_for(widest):
    return 4 if widest <= 16 else 3 if widest <= 40 else 1


def label(name):
    # class icons: the first group of the GUID is enough to tell them apart on the sheet
    return name[:8] + "…" if name.endswith("_ICO32") else name


def main(argv):
    listing, montage, convert, out = argv[1:5]
    groups = argv[5:]
    families = {}
    for line in open(listing, encoding="utf-8"):
        if line.strip():
            name, kind, w, h, family, path = line.strip().split("|")
            families.setdefault(family, []).append((name, int(w), int(h), path))
    for g in groups:
        families.setdefault("program and tray icons", []).append(
            (os.path.splitext(os.path.basename(g))[0], 64, 64, g))
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        bands = []
        for i, (family, pics) in enumerate(families.items()):
            widest = max(w for _, w, _, _ in pics)
            tallest = max(h for _, _, h, _ in pics)
            z = zoom_for(widest)
            cell_w = max(widest * z, 96)
            cols = max(1, min(len(pics), SHEET_WIDTH // (cell_w + 16)))
            args = []
            for name, _, _, path in pics:
                args += ["-label", label(name), path]
            title = family if z == 1 else f"{family} (x{z})"
            band = os.path.join(tmp, f"{i:02d}.png")
            subprocess.run([montage, *args, "-filter", "point",
                            "-geometry", f"{cell_w}x{tallest * z}>+8+6" if z == 1 else
                            f"{widest * z}x{tallest * z}+{8 + (cell_w - widest * z) // 2}+6",
                            "-tile", f"{cols}x", "-pointsize", "10",
                            "-background", BACKDROP.get(family, "#E9ECEF"),
                            "-fill", "#FFFFFF" if family in BACKDROP else "#000000",
                            "-title", title, band], check=True)
            bands.append(band)
        subprocess.run([convert, *bands, "-background", "#E9ECEF", "-gravity", "NorthWest",
                        "-append", "+repage", out], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
