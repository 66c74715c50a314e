"""The main window's header strip with its page tabs, their hit-region masks, and the language
button and chooser outline.

The strip (495 x 25) sits at 10,50 on the 750 x 75 header, so it repeats the header's gradient for
those rows and joins it without a seam. Tab k (1 to 4) spans x 4 + 120 (k - 1) to 118 + 120 (k - 1).
"""
from svg import (FRAME, HEADER_AT_40, HEADER_BOTTOM, HEADER_TOP, RADIUS, WHITE, defs, document,
                 path, rect)

STRIP_W, STRIP_H, STRIP_Y = 495, 25, 50
TAB_W, TAB_STEP, TAB_X0, TAB_TOP, TAB_R = 114, 120, 4, 3, RADIUS


def tab_path(k):
    x = TAB_X0 + TAB_STEP * (k - 1)
    r = TAB_R
    return (f"M{x},{STRIP_H} V{TAB_TOP + r} A{r},{r} 0 0 1 {x + r},{TAB_TOP} H{x + TAB_W - r} "
            f"A{r},{r} 0 0 1 {x + TAB_W},{TAB_TOP + r} V{STRIP_H} Z")


def strip(active, hover=0, inactive=False):
    # the header gradient placed in absolute header rows (0 to 75)
    grad = (f'<linearGradient id="h" gradientUnits="userSpaceOnUse" x1="0" y1="{-STRIP_Y}" '
            f'x2="0" y2="{75 - STRIP_Y}"><stop offset="0" stop-color="{HEADER_TOP}"/>'
            f'<stop offset="{40 / 75:.4f}" stop-color="{HEADER_AT_40}"/>'
            f'<stop offset="1" stop-color="{HEADER_BOTTOM}"/></linearGradient>')
    body = [defs(grad), rect(0, 0, STRIP_W, STRIP_H, "url(#h)")]
    for k in range(1, 5):
        if k == active:
            body.append(path(tab_path(k), fill=WHITE))
        else:
            op = 0.07 if inactive else (0.30 if k == hover else 0.16)
            body.append(path(tab_path(k), fill=WHITE, extra=f'fill-opacity="{op}"'))
    return document(STRIP_W, STRIP_H, body)


def mask(k):
    """Black inside tab k, white elsewhere; the top-left pixel is white, so white is outside."""
    return document(STRIP_W, STRIP_H, [rect(0, 0, STRIP_W, STRIP_H, WHITE),
                                       path(tab_path(k), fill="#000000")],
                    extra='shape-rendering="crispEdges"')


def page_strips():
    for p in range(1, 5):
        yield f"BtnPg_{p}", "png", STRIP_W, STRIP_H, strip(p)
        # The active tab's own hover picture looks like the strip itself. No text asks for it,
        # but a hit region left over from the previous page would, and must not blank the strip.
        for k in range(1, 5):
            yield f"BtnPg_{p}_a{k}", "png", STRIP_W, STRIP_H, strip(p, hover=k)
        for k in range(1, 5):
            if k != p:
                yield f"BtnPg_{p}_r{k}", "mask", STRIP_W, STRIP_H, mask(k)
    # while a scan runs: the update page's tab lit, the others dimmed
    yield "BtnPg_1_na", "png", STRIP_W, STRIP_H, strip(1, inactive=True)
    # shown when a scan ends, on the update page
    yield "BtnPg_Update", "png", STRIP_W, STRIP_H, strip(1)


# The language chooser: 365 x 197, a panel with the language button's column below its right end.
CH_W, CH_H, BTN_X, BTN_Y, BTN_W, BTN_H = 365, 197, 327, 177, 38, 20


def chooser_outline():
    r = b = RADIUS   # b, at the bottom, is also the language button's own corner radius
    return (f"M{r},0 H{CH_W - r} A{r},{r} 0 0 1 {CH_W},{r} V{CH_H - b} "
            f"A{b},{b} 0 0 1 {CH_W - b},{CH_H} H{BTN_X + b} A{b},{b} 0 0 1 {BTN_X},{CH_H - b} "
            f"V{BTN_Y} H{r} A{r},{r} 0 0 1 0,{BTN_Y - r} V{r} A{r},{r} 0 0 1 {r},0 Z")


def chooser():
    yield "setlang_rgn_mask", "mask", CH_W, CH_H, document(
        CH_W, CH_H, [rect(0, 0, CH_W, CH_H, WHITE), path(chooser_outline(), fill="#000000")],
        extra='shape-rendering="crispEdges"')
    # the footer's language button; the current flag (24 x 18) is laid over it at 3,1
    yield "btn_flags_closed_na", "png", BTN_W, BTN_H, document(BTN_W, BTN_H, [
        rect(0.5, 0.5, BTN_W - 1, BTN_H - 1, WHITE, RADIUS, f'stroke="{FRAME}" stroke-width="1"'),
        path("M29,11.5 L32,8.5 L35,11.5", stroke="#5B6673", width=1.6),
    ])
