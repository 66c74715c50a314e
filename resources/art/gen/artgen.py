"""Writes the SVG source of every picture of the program and lists them for the build.

    artgen.py --list          one line a picture: name|kind|width|height|family
    artgen.py --out DIR       writes DIR/<name>.svg, touching only files whose text changed
    artgen.py --service-list  the same listing for the pictures the sample service sends
    artgen.py --service-out DIR
                              writes their SVG sources

Kinds: png, gif (textures and row backgrounds), mask (two-colour region masks, as PNG),
ico (one 32 x 32 image), iconpart (one size of an icon group "GROUP.size").
Standard library only; rendering is the build's (rsvg-convert, ImageMagick, icotool).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import appicon  # noqa: E402
import classicons  # noqa: E402
import controls  # noqa: E402
import flags  # noqa: E402
import pages  # noqa: E402
import phone  # noqa: E402

FAMILIES = [
    ("buttons", controls.buttons),
    ("chrome", controls.chrome),
    ("checkboxes", controls.checkboxes),
    ("dialogs", controls.dialog_icons),
    ("status", controls.statuses),
    ("wait", controls.wait_frames),
    ("headers", lambda: [("bg_window_header", "gif", 500, 40, controls.window_header()),
                         ("bg_main_header", "png", 750, 75, controls.main_header()),
                         ("bg_main_footer", "png", 750, 50, controls.main_footer()),
                         ("bg_splash", "png", 315, 170, controls.splash())]),
    ("fields", controls.fields),
    ("pages", pages.page_strips),
    ("chooser", pages.chooser),
    ("gauges", controls.gauges),
    ("grids", controls.grid_rows),
    ("flags", flags.pictures),
    ("classes", classicons.pictures),
    ("appicons", appicon.pictures),
]


def all_pictures():
    seen = set()
    for family, make in FAMILIES:
        for name, kind, w, h, svg in make():
            key = name.upper()
            if key in seen:
                # resource names ignore case: two spellings would be one resource
                raise SystemExit(f"artgen: picture {name} is defined twice")
            seen.add(key)
            yield family, name, kind, w, h, svg


# Pictures the sample driver service sends as data (not resources of the program).
SERVICE_FAMILIES = [("phone", phone.pictures)]


def service_pictures():
    for family, make in SERVICE_FAMILIES:
        for name, kind, w, h, svg in make():
            yield family, name, kind, w, h, svg


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)
    return True


def main(argv):
    if len(argv) == 2 and argv[1] == "--list":
        for family, name, kind, w, h, _ in all_pictures():
            print(f"{name}|{kind}|{w}|{h}|{family}")
        return 0
    if len(argv) == 3 and argv[1] in ("--out", "--service-out"):
        os.makedirs(argv[2], exist_ok=True)
        source = all_pictures if argv[1] == "--out" else service_pictures
        for _, name, _, _, _, svg in source():
            write_if_changed(os.path.join(argv[2], name + ".svg"), svg)
        return 0
    if len(argv) == 2 and argv[1] == "--service-list":
        for family, name, kind, w, h, _ in service_pictures():
            print(f"{name}|{kind}|{w}|{h}|{family}")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
