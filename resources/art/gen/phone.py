"""The phone-support pictures the sample driver service sends with its answers.

They are not resources of the program: the service hands them over as data, the program keeps
them in its temporary folder and shows the first one in the main window's header, with the
number of the same answer written beside it.
"""
from svg import BLUE, WHITE, defs, document, path, rect, vgradient


def headset(size, colour):
    """A headset with its microphone arm on a 32-unit grid, scaled to size."""
    s = size / 32
    band = "M7,18 V15 A9,9 0 0 1 25,15 V18"
    arm = "M23.5,24 Q22,27.5 17.5,27.5 H16"
    cups = [rect(5 * s, 16.5 * s, 5 * s, 8 * s, colour, 2 * s),
            rect(22 * s, 16.5 * s, 5 * s, 8 * s, colour, 2 * s)]
    mic = rect(13 * s, 26 * s, 4 * s, 3 * s, colour, 1.5 * s)
    group = (f'<g transform="scale({s:.4f})">' + path(band, stroke=colour, width=2.4)
             + path(arm, stroke=colour, width=1.8) + "</g>")
    return [group] + cups + [mic]


def header_badge():
    """36 x 36, for the blue header: a light glass tile with the headset in white."""
    return document(36, 36, [
        rect(0.5, 0.5, 35, 35, WHITE, 6, 'fill-opacity="0.16" stroke="#FFFFFF" stroke-opacity="0.55"'),
        '<g transform="translate(2,1)">', *headset(32, WHITE), "</g>",
    ])


def large_badge():
    """64 x 64, for light backgrounds: the headset on a blue tile."""
    return document(64, 64, [
        defs(vgradient("g", [(0, BLUE[0]), (1, BLUE[1])])),
        rect(1, 1, 62, 62, "url(#g)", 10),
        '<g transform="translate(8,6)">', *headset(48, WHITE), "</g>",
    ])


def pictures():
    yield "phsp1", "png", 36, 36, header_badge()
    yield "phsp2", "png", 64, 64, large_badge()
