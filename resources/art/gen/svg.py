"""The look shared by every picture: one palette, one stroke weight, one corner radius.

Pictures are written as SVG text and rendered by rsvg-convert at build time. Nothing here uses
fonts: every glyph is a path, so a picture renders the same on every build machine.
"""

# The palette. Each family takes its colours from here and nowhere else.
BLUE = ("#3A8AEB", "#1F66C9")        # top and bottom of the blue gradient
BLUE_HOVER = ("#5AA0F2", "#2B74D6")
BLUE_DOWN = ("#1C5DB8", "#174E9C")
GREEN = ("#3CC27A", "#1F9A5A")
GREEN_HOVER = ("#52D08C", "#27A865")
GREEN_DOWN = ("#1E8F53", "#187A46")
GRAY = ("#C3CAD3", "#A7B0BB")
AMBER = ("#FFC94A", "#F0A316")
RED = ("#F2686B", "#D63A3F")
INK = "#1E1E1E"
SLATE = "#2B3440"
FRAME = "#D0D0D0"
PAGE = "#FFFFFF"
ROW = "#F5F8FA"
WHITE = "#FFFFFF"

# Headers: one vertical gradient in absolute rows, so that the dialog header (40 rows) and the
# main window's header (75 rows) show the same colour at the same height.
HEADER_TOP = "#2E7FE3"
HEADER_AT_40 = "#2166CA"
HEADER_BOTTOM = "#1B56AE"

STROKE = 2      # glyph stroke at the 32-pixel grid; other sizes scale it
RADIUS = 4      # corner radius of buttons, tiles and panels


def document(width, height, body, view=None, extra=""):
    """An SVG document of the given pixel size around body (a list or a string)."""
    if not isinstance(body, str):
        body = "\n".join(body)
    vb = view or f"0 0 {width} {height}"
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="{vb}" {extra}>\n{body}\n</svg>\n')


def vgradient(gid, stops):
    """A top-to-bottom linear gradient; stops are (offset, colour[, opacity])."""
    parts = []
    for s in stops:
        op = f' stop-opacity="{s[2]}"' if len(s) > 2 else ""
        parts.append(f'<stop offset="{s[0]}" stop-color="{s[1]}"{op}/>')
    return (f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">' + "".join(parts)
            + "</linearGradient>")


def defs(*items):
    return "<defs>" + "".join(items) + "</defs>"


def rect(x, y, w, h, fill, r=0, extra=""):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" ry="{r}" '
            f'fill="{fill}" {extra}/>')


def path(d, fill="none", stroke=None, width=STROKE, extra="", cap="round"):
    s = f' stroke="{stroke}" stroke-width="{width}" stroke-linecap="{cap}" ' \
        f'stroke-linejoin="round"' if stroke else ""
    return f'<path d="{d}" fill="{fill}"{s} {extra}/>'


def circle(cx, cy, r, fill="none", stroke=None, width=STROKE, extra=""):
    s = f' stroke="{stroke}" stroke-width="{width}"' if stroke else ""
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}"{s} {extra}/>'


def star(cx, cy, r, fill, rotate=0.0, inner=0.382):
    """A five-pointed star; rotate turns it (degrees) from point-up."""
    import math
    pts = []
    for i in range(10):
        rr = r if i % 2 == 0 else r * inner
        a = math.radians(-90 + rotate + i * 36)
        pts.append(f"{cx + rr * math.cos(a):.3f},{cy + rr * math.sin(a):.3f}")
    return f'<polygon points="{" ".join(pts)}" fill="{fill}"/>'
