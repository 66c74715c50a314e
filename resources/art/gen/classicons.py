"""The 66 device-class icons: a 32 x 32 tile in the colour of the class's family with a white
glyph on it. Every class of a family shares the tile colour; the glyph says what the class is.
Classes that Windows documents only as reserved or vendor-specific get the plain chip glyph.
"""
import math

from svg import RADIUS, STROKE, WHITE, circle, defs, document, path, rect, vgradient

FAMILY = {
    "storage": ("#5E84AD", "#41658C"),
    "display": ("#4C8DF0", "#2C6AD0"),
    "media": ("#A274E2", "#7D50C9"),
    "network": ("#35B37D", "#218D5F"),
    "input": ("#F39B3C", "#DA7A1D"),
    "imaging": ("#E4649D", "#C4457E"),
    "system": ("#74828F", "#56626E"),
    "bus": ("#2FB4C9", "#1C8FA3"),
    "power": ("#E7B43E", "#C8921C"),
    "other": ("#A1ABB6", "#808B97"),
}

S = f'stroke="{WHITE}" stroke-width="{STROKE}" stroke-linecap="round" stroke-linejoin="round"'


def _p(d):
    return f'<path d="{d}" fill="none" {S}/>'


def _dot(x, y, r=1.3):
    return circle(x, y, r, fill=WHITE)


def _gear():
    pts = []
    for i in range(16):
        a = math.radians(i * 22.5)
        rr = 9 if i % 2 == 0 else 6.8
        pts.append(f"{16 + rr * math.cos(a):.2f},{16 + rr * math.sin(a):.2f}")
    return (f'<polygon points="{" ".join(pts)}" fill="none" {S}/>' + _p("M19,16 A3,3 0 1 1 13,16 "
                                                                      "A3,3 0 1 1 19,16"))


GLYPHS = {
    "cdrom": _p("M24,16 A8,8 0 1 1 8,16 A8,8 0 1 1 24,16") + _dot(16, 16, 2.2),
    "disk": _p("M8,11 H24 V21 H8 Z M11,18 H17") + _dot(21, 18),
    "adapter": _p("M7,10 H25 V21 H7 Z M9,21 V24 M13,21 V24 M17,21 V24")
    + _p("M16,15.5 A3.5,3.5 0 1 1 9,15.5 A3.5,3.5 0 1 1 16,15.5")
    + _p("M19.5,13 H22.5 M19.5,17 H22.5"),
    "monitor": _p("M7,8 H25 V20 H7 Z M16,20 V24 M12,24 H20"),
    "keyboard": _p("M6,11 H26 V22 H6 Z M12,19 H20")
    + "".join(_dot(x, 14.5, 1.1) for x in (10, 14, 18, 22)),
    "mouse": _p("M16,7 A5,5 0 0 1 21,12 V20 A5,5 0 0 1 11,20 V12 A5,5 0 0 1 16,7 Z M16,7 V13"),
    "sound": _p("M8,13 H11 L16,9 V23 L11,19 H8 Z M19.5,12.5 A5,5 0 0 1 19.5,19.5 "
                "M22.5,10 A8.5,8.5 0 0 1 22.5,22"),
    "net": _p("M12,7 H20 V13 H12 Z M16,13 V17 M9,17 H23 M9,17 V20 M23,17 V20 M6,20 H12 V25 H6 Z "
              "M20,20 H26 V25 H20 Z"),
    "globe": _p("M24,16 A8,8 0 1 1 8,16 A8,8 0 1 1 24,16 M8,16 H24 "
                "M16,8 C12,12 12,20 16,24 C20,20 20,12 16,8"),
    "modem": _p("M7,16 H25 V23 H7 Z M21,16 V10 M18,9 A4,4 0 0 1 24,9") + _dot(11, 19.5, 1.1)
    + _dot(14.5, 19.5, 1.1),
    "infrared": _dot(10, 16, 2.2) + _p("M14.5,11.5 A6.5,6.5 0 0 1 14.5,20.5 "
                                       "M18.5,8.5 A11,11 0 0 1 18.5,23.5"),
    "bluetooth": _p("M11,11.5 L21,20.5 L16,25 V7 L21,11.5 L11,20.5"),
    "usb": _p("M16,24 V9 M16,20 L11,16.5 V13.5 M16,17.5 L21,14 V12") + _dot(11, 12.5, 1.6)
    + rect(19.5, 9.5, 3, 3, WHITE) + '<path d="M16,6 L13.5,9.5 H18.5 Z" fill="#FFFFFF"/>'
    + _dot(16, 24.5, 2),
    "plug": _p("M11,7 H21 V15 H11 Z M13,15 V18 H19 V15 M16,18 V25 M14,10 V12 M18,10 V12"),
    "ports": _p("M6,11 H26 L23,21 H9 Z") + "".join(_dot(x, 14.5, 1.1) for x in (11, 14, 17, 20))
    + "".join(_dot(x, 17.8, 1.1) for x in (12.5, 15.5, 18.5)),
    "card": _p("M9,7 H20 L24,11 V25 H9 Z M12.5,7 V10.5 M15.5,7 V10.5 M18.5,7 V10.5"),
    "smartcard": _p("M6,10 H26 V23 H6 Z M9,14 H15 V19 H9 Z M12,14 V19"),
    "printer": _p("M10,13 V7 H22 V13 M6,13 H26 V21 H6 Z M10,18 V25 H22 V18") + _dot(22.5, 16, 1),
    "camera": _p("M6,11 H12 L13.5,8 H18.5 L20,11 H26 V24 H6 Z "
                 "M20,17.5 A4,4 0 1 1 12,17.5 A4,4 0 1 1 20,17.5"),
    "tape": _p("M6,9 H26 V23 H6 Z M11,20 L9.5,23 M21,20 L22.5,23 M11,20 H21")
    + _p("M14,14.5 A2.2,2.2 0 1 1 9.6,14.5 A2.2,2.2 0 1 1 14,14.5 "
         "M22.4,14.5 A2.2,2.2 0 1 1 18,14.5 A2.2,2.2 0 1 1 22.4,14.5"),
    "floppy": _p("M8,7 H21 L25,11 V25 H8 Z M12,7 V12 H20 V7 M11,25 V18 H22 V25"),
    "controller": _p("M7,9 H25 V23 H7 Z M11,13 H15 V19 H11 Z M18,13 H22 M18,16 H22 M18,19 H22"),
    "cpu": _p("M10,10 H22 V22 H10 Z M13,6.5 V10 M16,6.5 V10 M19,6.5 V10 M13,22 V25.5 M16,22 V25.5 "
              "M19,22 V25.5 M6.5,13 H10 M6.5,16 H10 M6.5,19 H10 M22,13 H25.5 M22,16 H25.5 "
              "M22,19 H25.5") + rect(13.5, 13.5, 5, 5, WHITE, 1),
    "memory": _p("M5,10 H27 V19 H5 Z M8,19 V22 M11,19 V22 M14,19 V22 M18,19 V22 M21,19 V22 "
                 "M24,19 V22") + "".join(rect(x, 12.5, 3.5, 4, WHITE, 0.6) for x in (8, 14, 20)),
    "tower": _p("M11,6 H21 V26 H11 Z M14,10 H18 M14,13 H18") + _dot(16, 21.5, 1.3),
    "board": _p("M7,7 H25 V25 H7 Z M10.5,10.5 H16.5 V16.5 H10.5 Z M19.5,11 H22 M19.5,14 H22 "
                "M10.5,20.5 H21.5"),
    "battery": _p("M6,11 H24 V21 H6 Z M26.5,14 V18") + rect(8.5, 13.5, 8.5, 5, WHITE, 0.8),
    "gamepad": _p("M11,11 H21 A5.5,5.5 0 0 1 21,22 H11 A5.5,5.5 0 0 1 11,11 Z "
                  "M11,14 V19 M8.5,16.5 H13.5") + _dot(20, 15, 1.2) + _dot(22.5, 18, 1.2),
    "volume": _p("M8,10 A8,3 0 0 0 24,10 A8,3 0 0 0 8,10 V22 A8,3 0 0 0 24,22 V10 "
                 "M8,16 A8,3 0 0 0 24,16"),
    # a volume and its copy behind it; the front one is filled so the copy's lines stay hidden
    "snapshot": _p("M13,9 A6,2.2 0 0 1 25,9 V19 A6,2.2 0 0 1 21,21")
    + path("M7,14 A6,2.2 0 0 1 19,14 V23 A6,2.2 0 0 1 7,23 Z", fill="#4C6F95")
    + _p("M7,14 A6,2.2 0 0 0 19,14 A6,2.2 0 0 0 7,14 V23 A6,2.2 0 0 0 19,23 V14"),
    "changer": _p("M23,14 A7,7 0 1 1 9,14 A7,7 0 1 1 23,14 M7,24 H25") + _dot(16, 14, 1.8),
    "gear": _gear(),
    "power": _p("M11,11 A7.5,7.5 0 1 0 21,11 M16,7 V16"),
    "lock": _p("M9,15 H23 V25 H9 Z M12,15 V12 A4,4 0 0 1 20,12 V15 M16,19 V21"),
    "phone": _p("M11,6 H21 V26 H11 Z M15,22.5 H17 M11,9.5 H21"),
    "question": _p("M12,12.5 A4,4 0 1 1 17.5,16 C16.4,16.6 16,17.3 16,18.5 V19.5")
    + _dot(16, 23.5, 1.5),
    "chip": _p("M10,10 H22 V22 H10 Z M13,6.5 V10 M19,6.5 V10 M13,22 V25.5 M19,22 V25.5 "
               "M6.5,13 H10 M6.5,19 H10 M22,13 H25.5 M22,19 H25.5"),
}

# GUID (32 upper-case hex digits) -> (glyph, family, what Windows calls the class)
CLASSES = {
    "00000000000000000000000000000000": ("question", "other", "no class"),
    "0475BB515A024EE0B36C29040FAD2650": ("chip", "other", "vendor class"),
    "1264760FA5C84BFEB314D56A7B44A362": ("chip", "other", "vendor class"),
    "25DBCE516C8F4A728A6DB54C2B4FC835": ("phone", "bus", "mobile device (USB sync)"),
    "36FC9E60C46511CF8056444553540000": ("usb", "bus", "USB controllers"),
    "43675D81502A4A829F84B75F418C5DEA": ("chip", "other", "vendor class"),
    "4658EE7EF05011D1B6BD00C04FA372A7": ("printer", "imaging", "Plug and Play printers"),
    "48721B56679511D2B1A80080C72E74A2": ("printer", "imaging", "IEEE 1284.4 devices"),
    "49CE6AC86F8611D2B1E50080C72E74A2": ("printer", "imaging", "IEEE 1284.4 print functions"),
    "4D36E965E32511CEBFC108002BE10318": ("cdrom", "storage", "CD and DVD drives"),
    "4D36E966E32511CEBFC108002BE10318": ("tower", "system", "computer"),
    "4D36E967E32511CEBFC108002BE10318": ("disk", "storage", "disk drives"),
    "4D36E968E32511CEBFC108002BE10318": ("adapter", "display", "display adapters"),
    "4D36E969E32511CEBFC108002BE10318": ("floppy", "storage", "floppy controllers"),
    "4D36E96AE32511CEBFC108002BE10318": ("controller", "storage", "IDE ATA/ATAPI controllers"),
    "4D36E96BE32511CEBFC108002BE10318": ("keyboard", "input", "keyboards"),
    "4D36E96CE32511CEBFC108002BE10318": ("sound", "media", "sound, video and game controllers"),
    "4D36E96DE32511CEBFC108002BE10318": ("modem", "network", "modems"),
    "4D36E96EE32511CEBFC108002BE10318": ("monitor", "display", "monitors"),
    "4D36E96FE32511CEBFC108002BE10318": ("mouse", "input", "mice and pointing devices"),
    "4D36E970E32511CEBFC108002BE10318": ("card", "storage", "memory technology drivers"),
    "4D36E971E32511CEBFC108002BE10318": ("board", "system", "multifunction adapters"),
    "4D36E972E32511CEBFC108002BE10318": ("net", "network", "network adapters"),
    "4D36E973E32511CEBFC108002BE10318": ("globe", "network", "network clients"),
    "4D36E974E32511CEBFC108002BE10318": ("globe", "network", "network services"),
    "4D36E975E32511CEBFC108002BE10318": ("globe", "network", "network protocols"),
    "4D36E977E32511CEBFC108002BE10318": ("card", "bus", "PCMCIA adapters"),
    "4D36E978E32511CEBFC108002BE10318": ("ports", "bus", "ports (COM and LPT)"),
    "4D36E979E32511CEBFC108002BE10318": ("printer", "imaging", "printers"),
    "4D36E97BE32511CEBFC108002BE10318": ("controller", "storage", "storage controllers"),
    "4D36E97DE32511CEBFC108002BE10318": ("board", "system", "system devices"),
    "4D36E97EE32511CEBFC108002BE10318": ("question", "other", "other devices"),
    "4D36E980E32511CEBFC108002BE10318": ("floppy", "storage", "floppy disk drives"),
    "4F9191084ADF11D5882D00B0D02FE381": ("chip", "other", "vendor class"),
    "50127DC30F36415EA6CC4CB3BE910B65": ("cpu", "system", "processors"),
    "50906CB8BA1211D1BF5D0000F805F530": ("ports", "bus", "multi-port serial adapters"),
    "5099944AF6B94057A0568C550228544C": ("memory", "system", "memory devices"),
    "50DD5230BA8A11D1BF5D0000F805F530": ("smartcard", "power", "smart card readers"),
    "533C5B84EC7011D2950500C04F79DEAF": ("snapshot", "storage", "volume shadow copies"),
    "66F250D678014A64B139EEA80A450B24": ("plug", "bus", "IEEE 1394 debugger"),
    "6BDD1FC1810F11D0BEC708002BE2092F": ("plug", "bus", "IEEE 1394 host controllers"),
    "6BDD1FC5810F11D0BEC708002BE2092F": ("infrared", "network", "infrared devices"),
    "6BDD1FC6810F11D0BEC708002BE2092F": ("camera", "imaging", "imaging devices"),
    "6D8078847D2111CF801C08002BE10318": ("tape", "storage", "tape drives"),
    "6FAE73B7B7354B50A0DA0DC2484B1F1A": ("chip", "other", "vendor class"),
    "71A27CDD812A11D0BEC708002BE2092F": ("volume", "storage", "storage volumes"),
    "72631E5478A411D0BCF700AA00B7B32A": ("battery", "power", "batteries and UPS"),
    "745A17A074D311D0B6FE00A0C90F57DA": ("gamepad", "input", "human interface devices"),
    "7EBEFBC0320011D2B4C200A0C9697D07": ("plug", "bus", "IEEE 1394 AV devices"),
    "8ECC055D047F11D1A5370000F8753ED1": ("gear", "system", "non-Plug and Play drivers"),
    "95C7A0A0309411D7A20200508B9D7D5A": ("chip", "other", "vendor class"),
    "997B5D8DC4424F2EBAF39C8E671E9E21": ("phone", "display", "auxiliary displays"),
    "A0A588A4C46F4B37B7EAC82FE89870C6": ("card", "bus", "SD host controllers"),
    "BC103702DD72406F9B2895C868337B59": ("chip", "other", "vendor class"),
    "C06FF265AE0948F0812C16753D7CBA83": ("plug", "bus", "AV/C devices"),
    "C459DF55DB0811D1B00900A0C9081FF6": ("globe", "network", "IEEE 1394 IP network"),
    "C7C038AD1F2D44D4B2FED912BE20E6D5": ("chip", "other", "vendor class"),
    "CE5939AEEBDE11D0B1810000F8753EC4": ("changer", "storage", "medium changers"),
    "D45B1C18C8FA11D19F770000F805F530": ("power", "power", "power management"),
    "D48179BEEC2011D1B6B800C04FA372A7": ("disk", "storage", "IEEE 1394 storage (SBP-2)"),
    "D61CA3655AF44486998B9DB4734C6CA3": ("chip", "other", "vendor class"),
    "D76B962BF0B841F285906605FE4EA312": ("chip", "other", "vendor class"),
    "D94EE5D8D189499483D2F68D7D41B0E6": ("lock", "power", "security devices"),
    "E0CBF06CCD8B4647BB8A263B43F0F974": ("bluetooth", "network", "Bluetooth"),
    "EEC5AD988080425F922ADABF3DE3F69A": ("phone", "bus", "portable devices"),
    "F12D3CF8B11D457E8641BE2AF2D6D204": ("chip", "other", "vendor class"),
}


def icon(glyph, family):
    top, bottom = FAMILY[family]
    return document(32, 32, [
        defs(vgradient("g", [(0, top), (1, bottom)]),
             vgradient("hi", [(0, WHITE, 0.22), (0.5, WHITE, 0.0)])),
        rect(1, 1, 30, 30, "url(#g)", RADIUS), rect(1, 1, 30, 30, "url(#hi)", RADIUS),
        GLYPHS[glyph],
    ])


def pictures():
    for guid, (glyph, family, _) in CLASSES.items():
        yield f"{guid}_ICO32", "ico", 32, 32, icon(glyph, family)
