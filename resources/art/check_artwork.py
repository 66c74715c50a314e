"""Checks the built artwork against the list of pictures the program loads by name.

    check_artwork.py NAMES.txt ARTWORK.rc PROGRAM_ICON.rc CONVERT IDENTIFY

Every listed name must be an RCDATA entry of ARTWORK.rc (names compare without case, as resource
names do), its file must be of the listed format and size (ImageMagick identify), class icons
must hold exactly one 32 x 32 image, and each region mask must be two-coloured with its outside
colour in the top-left pixel and its inside where the window puts the control it cuts out.
"""
import re
import struct
import subprocess
import sys

MAGIC = {"png": b"\x89PNG", "mask": b"\x89PNG", "gif": b"GIF8", "ico": b"\x00\x00\x01\x00"}

# Points that must fall inside each region: the page labels stand 14 pixels into their buttons
# (x 24 + 120 (k - 1) in the window, 10 pixels left of the strip); the chooser's flags, labels and
# its corner copy of the language button.
TAB_POINTS = {k: [(14 + 120 * (k - 1) + dx, 12) for dx in (0, 40, 90)] for k in range(1, 5)}
CHOOSER_INSIDE = [(x, 5 + 30 * row + 9) for x in (6, 39, 125, 158, 245, 278)
                  for row in range(6)] + [(327, 177), (363, 195), (345, 187)]
CHOOSER_OUTSIDE = [(0, 0), (364, 0), (0, 196), (10, 190), (320, 190)]

TOOLS = {"convert": "convert", "identify": "identify"}   # ImageMagick, as the build found it


def read_entries(rc_path, kind):
    pattern = re.compile(r'^"?([^"\s]+)"?\s+' + kind + r'\s+"([^"]+)"\s*$')
    entries = {}
    for line in open(rc_path, encoding="utf-8"):
        m = pattern.match(line.strip())
        if m:
            key = m.group(1).upper()
            if key in entries:
                raise AssertionError(f"{m.group(1)} is in {rc_path} twice")
            entries[key] = m.group(2)
    return entries


def ico_images(path):
    data = open(path, "rb").read()
    _, _, count = struct.unpack_from("<HHH", data, 0)
    sizes = []
    for i in range(count):
        w, h = struct.unpack_from("<BB", data, 6 + 16 * i)
        sizes.append((w or 256, h or 256))
    return sizes


def pixels(path, points):
    fmt = "\n".join(f"%[pixel:p{{{x},{y}}}]" for x, y in points)
    out = subprocess.run([TOOLS["convert"], path, "-format", fmt, "info:"], check=True,
                         capture_output=True, text=True).stdout
    return out.split("\n")


def check_mask(name, path, inside, outside):
    info = subprocess.run([TOOLS["identify"], "-format", "%k", path], check=True,
                          capture_output=True, text=True).stdout.strip()
    errors = [] if info == "2" else [f"{name}: {info} colours, a mask has exactly 2"]
    px = pixels(path, [(0, 0)] + inside + outside)
    out_colour = px[0]
    for (x, y), c in zip(inside, px[1:1 + len(inside)]):
        if c == out_colour:
            errors.append(f"{name}: ({x},{y}) should be inside the region")
    for (x, y), c in zip(outside, px[1 + len(inside):]):
        if c != out_colour:
            errors.append(f"{name}: ({x},{y}) should be outside the region")
    return errors


def main(argv):
    names_path, art_rc, icon_rc, TOOLS["convert"], TOOLS["identify"] = argv[1:6]
    expected = [line.strip().split("|") for line in open(names_path, encoding="utf-8")
                if line.strip() and not line.startswith("#")]
    entries = read_entries(art_rc, "RCDATA")
    errors = []
    to_measure = []
    for name, fmt, w, h in expected:
        path = entries.get(name.upper())
        if path is None:
            errors.append(f"{name}: missing from {art_rc}")
            continue
        with open(path, "rb") as f:
            if not f.read(4).startswith(MAGIC[fmt]):
                errors.append(f"{name}: {path} is not {fmt}")
                continue
        if fmt == "ico":
            if ico_images(path) != [(int(w), int(h))]:
                errors.append(f"{name}: icon images {ico_images(path)}, want one {w} x {h}")
        else:
            to_measure.append((name, path, int(w), int(h)))
        if fmt == "mask":
            m = re.match(r"BtnPg_(\d)_r(\d)$", name)
            if m:
                k = int(m.group(2))
                others = [pt for j, pts in TAB_POINTS.items() if j != k for pt in pts]
                errors += check_mask(name, path, TAB_POINTS[k], others)
            else:
                errors += check_mask(name, path, CHOOSER_INSIDE, CHOOSER_OUTSIDE)

    files = [p for _, p, _, _ in to_measure]
    sizes = subprocess.run([TOOLS["identify"], "-format", "%w %h\n", *files], check=True,
                           capture_output=True, text=True).stdout.split("\n")
    for (name, path, w, h), got in zip(to_measure, sizes):
        if got != f"{w} {h}":
            errors.append(f"{name}: {got}, want {w} {h}")

    icons = read_entries(icon_rc, "ICON")
    for group, need in (("MAINICON", {(16, 16), (32, 32), (48, 48)}), ("TRAYICON", {(16, 16)})):
        if group not in icons:
            errors.append(f"{group}: missing from {icon_rc}")
        elif not need <= set(ico_images(icons[group])):
            errors.append(f"{group}: sizes {ico_images(icons[group])} lack some of {sorted(need)}")

    for e in errors:
        print(e)
    print(f"{len(expected)} pictures checked, {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
