"""The eighteen language flags, 24 x 18 pixels.

Each flag is drawn in its own official proportions (the view box) and stretched to 24 x 18, so its
layout stays right while every flag fills the same slot. A thin darker edge keeps light flags
visible on white and on the chooser's dark grey.
"""
import math

from svg import circle, document, path, rect, star

W, H = 24, 18


def _edge(vw, vh):
    # 0.6 px at 24 x 18, whatever the view box
    sw = 0.6 * vw / W
    return (f'<rect x="{sw / 2}" y="{sw / 2}" width="{vw - sw}" height="{vh - sw}" fill="none" '
            f'stroke="#000000" stroke-opacity="0.22" stroke-width="{sw}"/>')


def _flag(vw, vh, body):
    return document(W, H, list(body) + [_edge(vw, vh)], view=f"0 0 {vw} {vh}",
                    extra='preserveAspectRatio="none"')


def _hstripes(colours):
    n = len(colours)
    return _flag(3 * n, 2 * n, [rect(0, 2 * i, 3 * n, 2, c) for i, c in enumerate(colours)])


def _vstripes(colours):
    return _flag(9, 6, [rect(3 * i, 0, 3, 6, c) for i, c in enumerate(colours)])


def usa():
    stripes = [rect(0, i * 10, 247, 10, "#B22234" if i % 2 == 0 else "#FFFFFF") for i in range(13)]
    canton = [rect(0, 0, 98.8, 70, "#3C3B6E")]
    stars = []
    for row in range(9):
        cols = 6 if row % 2 == 0 else 5
        for c in range(cols):
            x = 8.2 + c * 16.47 + (0 if row % 2 == 0 else 8.23)
            stars.append(star(x, 7 + row * 7, 3.1, "#FFFFFF"))
    return _flag(247, 130, stripes + canton + stars)


def uk():
    clip = ('<defs><clipPath id="t"><path d="M30,15 h30 v15 z v15 h-30 z h-30 v-15 z v-15 h30 z"/>'
            '</clipPath></defs>')
    return _flag(60, 30, [
        clip,
        rect(0, 0, 60, 30, "#012169"),
        path("M0,0 L60,30 M60,0 L0,30", stroke="#FFFFFF", width=6, cap="butt"),
        path("M0,0 L60,30 M60,0 L0,30", stroke="#C8102E", width=4,
             extra='clip-path="url(#t)"', cap="butt"),
        path("M30,0 v30 M0,15 h60", stroke="#FFFFFF", width=10, cap="butt"),
        path("M30,0 v30 M0,15 h60", stroke="#C8102E", width=6, cap="butt"),
    ])


def spain():
    return _flag(3, 2, [rect(0, 0, 3, 2, "#AA151B"), rect(0, 0.5, 3, 1, "#F1BF00")])


def portugal():
    # green at the hoist (2/5), red beyond; the armillary sphere and shield on the border
    return _flag(60, 40, [
        rect(0, 0, 60, 40, "#DA291C"), rect(0, 0, 24, 40, "#046A38"),
        circle(24, 20, 8.2, stroke="#FFE900", width=2.4),
        path("M18.5,14.5 h11 v6.5 a5.5,5.5 0 0 1 -11,0 z", fill="#DA291C"),
        path("M20.5,16.3 h7 v4.6 a3.5,3.5 0 0 1 -7,0 z", fill="#FFFFFF"),
        circle(24, 19.2, 0.9, fill="#003399"), circle(24, 21.8, 0.9, fill="#003399"),
    ])


def czech():
    return _flag(3, 2, [rect(0, 0, 3, 1, "#FFFFFF"), rect(0, 1, 3, 1, "#D7141A"),
                        '<polygon points="0,0 1.5,1 0,2" fill="#11457E"/>'])


def nordic(field, cross, units_w, units_h, cross_at, cross_w, border=None):
    """A Nordic cross: cross_at is the left edge of the vertical bar in flag units."""
    body = [rect(0, 0, units_w, units_h, field)]
    mid = units_h / 2
    if border:
        bw, bcol = border
        body += [rect(cross_at - bw, 0, cross_w + 2 * bw, units_h, bcol),
                 rect(0, mid - cross_w / 2 - bw, units_w, cross_w + 2 * bw, bcol)]
    body += [rect(cross_at, 0, cross_w, units_h, cross),
             rect(0, mid - cross_w / 2, units_w, cross_w, cross)]
    return _flag(units_w, units_h, body)


def turkey():
    # heights in units of the flag's height (1 = 120)
    g = 120
    return _flag(180, 120, [
        rect(0, 0, 180, 120, "#E30A17"),
        circle(g / 2, g / 2, g / 4, fill="#FFFFFF"),
        circle(g / 2 + g / 16, g / 2, g * 0.2, fill="#E30A17"),
        star(g * 0.835, g / 2, g / 8, "#FFFFFF", rotate=-90),
    ])


def korea():
    # 3:2; the emblem's axis runs along the diagonal from the upper hoist corner.
    w, h = 150, 100
    ang = math.degrees(math.atan2(h, w))
    r = 25
    taegeuk = (f'<g transform="translate(75,50) rotate({ang:.3f})">'
               + circle(0, 0, r, fill="#0047A0")
               + path(f"M{-r},0 A{r},{r} 0 0 1 {r},0 A{r / 2},{r / 2} 0 0 1 0,0 "
                      f"A{r / 2},{r / 2} 0 0 0 {-r},0 z", fill="#CD2E3A")
               + "</g>")

    def trigram(angle, pattern):
        # pattern: three bars from the centre outwards, True = unbroken
        out = [f'<g transform="translate(75,50) rotate({angle:.3f})">']
        for i, whole in enumerate(pattern):
            x = 37.5 + i * 6.25
            if whole:
                out.append(rect(x, -12.5, 4.2, 25, "#000000"))
            else:
                out.append(rect(x, -12.5, 4.2, 11.4, "#000000"))
                out.append(rect(x, 1.1, 4.2, 11.4, "#000000"))
        out.append("</g>")
        return "".join(out)

    return _flag(w, h, [
        rect(0, 0, w, h, "#FFFFFF"), taegeuk,
        trigram(180 + ang, (True, True, True)),         # upper hoist: heaven
        trigram(-ang, (False, True, False)),            # upper fly: water
        trigram(180 - ang, (True, False, True)),        # lower hoist: fire
        trigram(ang, (False, False, False)),            # lower fly: earth
    ])


def china():
    body = [rect(0, 0, 30, 20, "#EE1C25"), star(5, 5, 3, "#FFFF00")]
    for x, y in ((10, 2), (12, 4), (12, 7), (10, 9)):
        # each small star points one tip at the large star's centre
        a = math.degrees(math.atan2(5 - y, 5 - x)) + 90
        body.append(star(x, y, 1, "#FFFF00", rotate=a))
    return _flag(30, 20, body)


def japan():
    return _flag(3, 2, [rect(0, 0, 3, 2, "#FFFFFF"), circle(1.5, 1, 0.6, fill="#BC002D")])


# Language number -> flag drawing; the order is the language table's.
FLAGS = {
    1: usa,
    2: uk,
    3: lambda: _hstripes(["#000000", "#DD0000", "#FFCE00"]),
    4: spain,
    5: lambda: _vstripes(["#002654", "#FFFFFF", "#ED2939"]),
    6: lambda: _vstripes(["#009246", "#FFFFFF", "#CE2B37"]),
    7: lambda: _flag(8, 5, [rect(0, 0, 8, 2.5, "#FFFFFF"), rect(0, 2.5, 8, 2.5, "#DC143C")]),
    8: portugal,
    9: czech,
    10: lambda: _hstripes(["#AE1C28", "#FFFFFF", "#21468B"]),
    11: lambda: nordic("#006AA7", "#FECC00", 16, 10, 5, 2),
    12: lambda: nordic("#FFFFFF", "#002F6C", 18, 11, 5, 3),
    13: lambda: nordic("#BA0C2F", "#00205B", 22, 16, 7, 2, border=(1, "#FFFFFF")),
    14: turkey,
    15: korea,
    16: china,
    17: japan,
    18: lambda: _hstripes(["#FFFFFF", "#0039A6", "#D52B1E"]),
}


def pictures():
    for n, draw in FLAGS.items():
        yield f"flag_{n}", "png", W, H, draw()
