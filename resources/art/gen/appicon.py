"""The program icon and the notification-area icon, each drawn anew for the small sizes so that
they stay crisp instead of being shrunk from the large drawing."""
from svg import BLUE, GREEN, WHITE, circle, defs, document, path, rect, vgradient


def program(size):
    """A blue tile holding a device chip, with a green badge carrying an upward arrow."""
    s = size / 32.0
    body = [defs(vgradient("g", [(0, BLUE[0]), (1, BLUE[1])]),
                 vgradient("b", [(0, GREEN[0]), (1, GREEN[1])]),
                 vgradient("hi", [(0, WHITE, 0.25), (0.5, WHITE, 0.0)]))]
    body.append(f'<g transform="scale({s})">')
    body.append(rect(1, 1, 30, 30, "url(#g)", 7))
    body.append(rect(1, 1, 30, 30, "url(#hi)", 7))
    if size >= 24:
        body.append(path("M6.5,6.5 H20.5 V20.5 H6.5 Z M10,3 V6.5 M13.5,3 V6.5 M17,3 V6.5 "
                         "M3,10 H6.5 M3,13.5 H6.5 M3,17 H6.5", stroke=WHITE, width=2))
        body.append(rect(10.5, 10.5, 6, 6, WHITE, 1))
        body.append(circle(22.5, 22.5, 7.8, fill="url(#b)", stroke=WHITE, width=1.6))
        body.append(path("M22.5,26.6 V18.6 M19.2,21.6 L22.5,18.3 L25.8,21.6", stroke=WHITE,
                         width=2.2))
    else:
        # at 16 and 20 pixels only the arrow on its badge reads
        body.append(circle(16, 16, 10, fill="url(#b)"))
        body.append(path("M16,23 V10 M10.5,15 L16,9.5 L21.5,15", stroke=WHITE, width=3.4))
    body.append("</g>")
    return document(size, size, body)


def tray(size):
    """The notification-area icon: the badge alone, made to read at 16 pixels on any taskbar."""
    s = size / 16.0
    return document(size, size, [
        defs(vgradient("b", [(0, GREEN[0]), (1, GREEN[1])])),
        f'<g transform="scale({s})">',
        circle(8, 8, 7.3, fill="url(#b)", stroke="#FFFFFF", width=0.9),
        path("M8,12 V4.8 M5,7.6 L8,4.6 L11,7.6", stroke=WHITE, width=1.8),
        "</g>",
    ])


GROUPS = {
    # 256 is stored PNG-compressed (as Vista and later read it); Windows XP picks among the
    # smaller, uncompressed sizes and never this one.
    "MAINICON": (program, (16, 20, 24, 32, 40, 48, 64, 256)),
    "TRAYICON": (tray, (16, 20, 24, 32)),
}


def pictures():
    for group, (draw, sizes) in GROUPS.items():
        for n in sizes:
            yield f"{group}.{n}", "iconpart", n, n, draw(n)
