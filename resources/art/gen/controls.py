"""Buttons, check boxes, window chrome, gauges, grid rows, status pictures and wait frames."""
import math

from svg import (AMBER, BLUE, BLUE_DOWN, BLUE_HOVER, FRAME, GRAY, GREEN, GREEN_DOWN, GREEN_HOVER,
                 HEADER_AT_40, HEADER_BOTTOM, HEADER_TOP, RADIUS, RED, ROW, SLATE, STROKE, WHITE,
                 circle, defs, document, path, rect, vgradient)

STATES = {"na": 0, "a": 1, "dn": 2}


def skin_button(w, h, colours, pressed=False):
    """A flat button with a soft gradient, a light top edge and a darker bottom edge."""
    top, bottom = colours
    inset = 1 if pressed else 0
    return document(w, h, [
        defs(vgradient("g", [(0, top), (1, bottom)]),
             vgradient("hi", [(0, WHITE, 0.35), (0.5, WHITE, 0.0)])),
        rect(0.5, 0.5, w - 1, h - 1, "url(#g)", RADIUS, f'stroke="{bottom}" stroke-width="1"'),
        rect(1.5, 1.5 + inset, w - 3, h - 3 - inset, "url(#hi)", RADIUS - 1),
    ])


BUTTONS = [
    # (size, colour name, state colours (na, a, dn))
    ((100, 30), "blue", (BLUE, BLUE_HOVER, BLUE_DOWN)),
    ((200, 30), "blue", (BLUE, BLUE_HOVER, BLUE_DOWN)),
    ((250, 40), "green", (GREEN, GREEN_HOVER, GREEN_DOWN)),
    ((150, 24), "green", (GREEN, GREEN_HOVER, GREEN_DOWN)),
]


def buttons():
    for (w, h), name, cols in BUTTONS:
        for state, i in STATES.items():
            yield f"btn_{w}_{h}_{name}_{state}", "png", w, h, skin_button(w, h, cols[i], i == 2)
    yield "btn_100_30_gray", "png", 100, 30, skin_button(100, 30, GRAY)


def chrome_button(glyph, state):
    """The 14 x 14 close and minimise buttons that sit on the blue headers."""
    back = {"na": "", "a": rect(0, 0, 14, 14, WHITE, RADIUS, 'fill-opacity="0.22"'),
            "dn": rect(0, 0, 14, 14, "#000000", RADIUS, 'fill-opacity="0.22"')}[state]
    d = "M4,4 L10,10 M10,4 L4,10" if glyph == "close" else "M3.5,9.5 H10.5"
    return document(14, 14, [back, path(d, stroke=WHITE, width=1.6)])


def chrome():
    for state in STATES:
        yield f"btn_close_{state}", "png", 14, 14, chrome_button("close", state)
    for state in STATES:
        yield f"BTN_MIN_{state.upper()}", "png", 14, 14, chrome_button("min", state)


def checkbox(checked, state):
    if checked:
        fill = {"na": BLUE[1], "a": BLUE_HOVER[1], "dn": BLUE_DOWN[1]}[state]
        body = [rect(0.5, 0.5, 12, 12, fill, 2.5, f'stroke="{fill}" stroke-width="1"'),
                path("M3.2,6.8 L5.5,9 L9.8,4.2", stroke=WHITE, width=1.7)]
    else:
        edge = {"na": "#A9B3BE", "a": BLUE[0], "dn": BLUE[1]}[state]
        fill = {"na": WHITE, "a": WHITE, "dn": "#DCEAFB"}[state]
        body = [rect(0.5, 0.5, 12, 12, fill, 2.5, f'stroke="{edge}" stroke-width="1"')]
    return document(13, 13, body)


def checkboxes():
    for value in (0, 1):
        for state in STATES:
            yield f"CHECKBOX_{value}_{state.upper()}", "png", 13, 13, checkbox(value, state)


def header_gradient(gid, height):
    """The header gradient for a picture `height` rows tall, matching in absolute rows."""
    if height <= 40:
        return vgradient(gid, [(0, HEADER_TOP), (1, HEADER_AT_40)])
    return vgradient(gid, [(0, HEADER_TOP), (40 / height, HEADER_AT_40), (1, HEADER_BOTTOM)])


def window_header():
    return document(500, 40, [defs(header_gradient("h", 40)), rect(0, 0, 500, 40, "url(#h)"),
                              rect(0, 39, 500, 1, "#000000", 0, 'fill-opacity="0.12"')])


def main_header():
    # A faint arc on the right gives the header some depth without competing with the texts.
    return document(750, 75, [
        defs(header_gradient("h", 75)), rect(0, 0, 750, 75, "url(#h)"),
        circle(700, 150, 170, fill=WHITE, extra='fill-opacity="0.05"'),
        circle(760, 150, 120, fill=WHITE, extra='fill-opacity="0.05"'),
    ])


def main_footer():
    return document(750, 50, [rect(0, 0, 750, 50, "#F3F5F8"), rect(0, 0, 750, 1, FRAME)])


def gauge_texture(w, h, colours, stripes):
    """A gauge fill; diagonal stripes repeat every 20 pixels so the picture also tiles."""
    top, bottom = colours
    body = [defs(vgradient("g", [(0, top), (1, bottom)]),
                 vgradient("hi", [(0, WHITE, 0.30), (0.55, WHITE, 0.0)]),
                 '<pattern id="s" width="20" height="20" patternUnits="userSpaceOnUse">'
                 '<path d="M-5,20 L5,0 H15 L5,20 Z M15,20 L25,0 H35 L25,20 Z" '
                 'fill="#FFFFFF" fill-opacity="0.13"/></pattern>'),
            rect(0, 0, w, h, "url(#g)")]
    if stripes:
        body.append(rect(0, 0, w, h, "url(#s)"))
    body.append(rect(0, 0, w, h / 2, "url(#hi)"))
    return document(w, h, body)


def gauge_track(w, h):
    return document(w, h, [
        defs(vgradient("g", [(0, "#DDE2E8"), (1, "#EEF1F5")])),
        rect(0, 0, w, h, "url(#g)"), rect(0, 0, w, 1, "#000000", 0, 'fill-opacity="0.08"'),
    ])


GAUGES = [
    ("DOWNPROG_MAIN", 470, 20, BLUE, True), ("DOWNPROG_BG", 470, 20, None, False),
    ("TS5PROG_MAIN", 740, 20, BLUE, True), ("TS5PROG_BG", 740, 20, None, False),
    ("TS5PROG_YELLOW", 740, 20, AMBER, True),
    ("ts3prog_main", 470, 20, GREEN, True), ("ts3prog_bg", 470, 20, None, False),
]


def gauges():
    for name, w, h, colours, stripes in GAUGES:
        svg = gauge_track(w, h) if colours is None else gauge_texture(w, h, colours, stripes)
        yield name, "gif", w, h, svg


def grid_row(height, top, bottom):
    # stretched sideways cell by cell: only vertical changes, so the cells join seamlessly
    return document(100, height, [
        defs(vgradient("g", [(0, top), (1, bottom)])), rect(0, 0, 100, height, "url(#g)"),
        rect(0, 0, 100, 1, WHITE), rect(0, height - 1, 100, 1, "#DCE2E9"),
    ])


def grid_rows():
    yield "bg_step2_table_cat", "gif", 100, 42, grid_row(42, ROW, "#EEF2F6")
    yield "bg_step3_table_drv", "gif", 100, 60, grid_row(60, WHITE, "#F3F6F9")
    yield "bg_step2_table_head", "png", 740, 24, document(740, 24, [
        defs(vgradient("g", [(0, "#E9EEF4"), (1, "#DDE4EC")])), rect(0, 0, 740, 24, "url(#g)"),
        rect(0, 23, 740, 1, "#C9D2DC")])


def shield(colours, glyph):
    top, bottom = colours
    return document(96, 96, [
        defs(vgradient("g", [(0, top), (1, bottom)]),
             vgradient("hi", [(0, WHITE, 0.28), (0.5, WHITE, 0.0)])),
        path("M48,6 L82,18 V46 C82,68 67,82 48,90 C29,82 14,68 14,46 V18 Z", fill="url(#g)"),
        path("M48,6 L82,18 V46 C82,68 67,82 48,90 C29,82 14,68 14,46 V18 Z", fill="url(#hi)"),
        glyph,
    ])


def statuses():
    w = STROKE * 3.5
    yield "status_red", "png", 96, 96, shield(RED, path("M37,36 L59,58 M59,36 L37,58",
                                                           stroke=WHITE, width=w))
    yield "status_yellow", "png", 96, 96, shield(AMBER, path("M48,30 V52", stroke=WHITE, width=w)
                                                  + circle(48, 64, w / 2 + 0.5, fill=WHITE))
    yield "status_green", "png", 96, 96, shield(GREEN, path("M35,48 L45,58 L62,37",
                                                             stroke=WHITE, width=w))


def wait_frame(n):
    """Twelve dots round a circle; the bright one advances a step each frame."""
    dots = []
    for i in range(12):
        age = (n - 1 - i) % 12
        a = math.radians(i * 30 - 90)
        op = max(0.18, 1.0 - age * 0.11)
        dots.append(circle(18 + 13 * math.cos(a), 18 + 13 * math.sin(a), 2.6, fill=WHITE,
                           extra=f'fill-opacity="{op:.2f}"'))
    return document(36, 36, dots)


def wait_frames():
    for n in range(1, 13):
        yield f"wait{n}", "png", 36, 36, wait_frame(n)


def dialog_icon(kind):
    """32 x 32 icons for the dialog headers: white-rimmed so they read on the blue."""
    if kind == "error":
        return document(32, 32, [circle(16, 16, 14, fill=RED[1], stroke=WHITE),
                                 path("M11,11 L21,21 M21,11 L11,21", stroke=WHITE, width=2.6)])
    if kind == "info":
        return document(32, 32, [circle(16, 16, 14, fill=WHITE),
                                 circle(16, 9.5, 2, fill=BLUE[1]),
                                 path("M16,14.5 V23", stroke=BLUE[1], width=3)])
    return document(32, 32, [
        path("M16,3 L30,28 H2 Z", fill=AMBER[1], stroke=WHITE, width=STROKE),
        path("M16,11 V19", stroke=SLATE, width=2.6), circle(16, 23.5, 1.6, fill=SLATE)])


def dialog_icons():
    for kind in ("error", "info", "warning"):
        yield f"ico_{kind}", "png", 32, 32, dialog_icon(kind)


# Field backgrounds for the borderless edits: the edit sits 6 pixels in from the left and 4 from
# the top. Named after their size like the buttons.
FIELDS = [(231, 25), (82, 25), (114, 25), (307, 25), (307, 105)]


def field(w, h):
    return document(w, h, [rect(0.5, 0.5, w - 1, h - 1, WHITE, RADIUS, f'stroke="#C5CDD6" '
                                                                      f'stroke-width="1"'),
                           rect(1.5, 1.5, w - 3, 2, "#000000", 1, 'fill-opacity="0.04"')])


def fields():
    for w, h in FIELDS:
        yield f"bg_field_{w}_{h}", "png", w, h, field(w, h)


def splash():
    """The 315 x 170 splash: the header's blue with the program's mark, room for texts below."""
    import appicon
    mark = appicon.program(64).split("\n", 1)[1].rsplit("</svg>", 1)[0]
    return document(315, 170, [
        defs(vgradient("s", [(0, HEADER_TOP), (1, HEADER_BOTTOM)])),
        rect(0, 0, 315, 170, "url(#s)"),
        circle(290, 190, 120, fill=WHITE, extra='fill-opacity="0.05"'),
        f'<g transform="translate(125,28)"><svg width="64" height="64" viewBox="0 0 64 64">'
        f'{mark}</svg></g>',
    ])
