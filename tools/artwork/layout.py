"""Where the editor puts its controls, in unzoomed pixels of each sub-frame.

The backgrounds are drawn around these rectangles (wells behind menus and
displays, labels beside knobs), and `make_artwork.py --check` outlines them
over the backgrounds. Keep this table in step with the product editor's
builder calls.
"""

from collections import namedtuple

# kind: knob, menu, lcd (value display with dark text on a light well),
# display (light text on a dark well), depth, radio, light, button, menufreq,
# ecs, touch, file, namebutton, filetable, label, plusminus, paralabel.
Control = namedtuple("Control", "slot kind x y w h bitmap label")


def control(slot, kind, x, y, w, h, bitmap=None, label=None):
    return Control(slot, kind, x, y, w, h, bitmap, label)


def knob(slot, x, y, label):
    return control(slot, "knob", x, y, 28, 28, 5, label)


def box(c):
    return (c.x, c.y, c.x + c.w, c.y + c.h)


MATRIX_ROWS = 11
MATRIX_TOP = 35
MATRIX_PITCH = 12

MAIN_FRONT = [
    control(0, "menu", 38, 41, 82, 14, label="Osc 1 Wave 1"),
    control(2, "menu", 38, 59, 82, 14, label="Osc 1 Wave 2"),
    control(1, "menu", 38, 155, 82, 14, label="Osc 2 Wave 1"),
    control(3, "menu", 38, 173, 82, 14, label="Osc 2 Wave 2"),
    control(4, "lcd", 122, 41, 18, 14),
    control(6, "lcd", 122, 59, 18, 14),
    control(5, "lcd", 122, 155, 18, 14),
    control(7, "lcd", 122, 173, 18, 14),
    knob(8, 42, 88, "Mix"),
    knob(66, 92, 88, "Detune"),
    knob(67, 156, 42, "Balance"),
    knob(9, 42, 202, "Mix"),
    knob(61, 156, 158, "Drive"),
    knob(11, 206, 42, "Cutoff"),
    knob(12, 256, 42, "Reso"),
    control(10, "radio", 200, 88, 90, 14, 8),
    knob(17, 206, 114, "Attack"),
    knob(19, 256, 114, "Decay"),
    knob(21, 206, 158, "Sustain"),
    knob(25, 256, 158, "Release"),
    knob(23, 206, 202, "Fade"),
    knob(13, 256, 202, "Env Depth"),
    knob(52, 306, 42, "Volume"),
    knob(53, 356, 42, "Velocity"),
    knob(16, 306, 114, "Attack"),
    knob(18, 356, 114, "Decay"),
    knob(20, 306, 158, "Sustain"),
    knob(24, 356, 158, "Release"),
    knob(22, 306, 202, "Fade"),
    knob(64, 356, 202, "Spread"),
    control(112, "light", 346, 194, 10, 11, 12),
    control(29, "button", 690, 38, 20, 18, 15),
    control(38, "menufreq", 726, 40, 48, 14, 18),
    knob(26, 686, 62, "Attack"),
    knob(32, 736, 62, "Rate"),
    control(55, "button", 684, 126, 36, 24, 10),
    control(56, "display", 686, 151, 32, 14),
    knob(54, 736, 128, "Time"),
    knob(69, 414, 202, "Wet"),
    knob(70, 464, 202, "Time"),
    knob(71, 514, 202, "Rate"),
    control(83, "light", 404, 194, 10, 11, 12),
    control(122, "file", 556, 270, 36, 32, 28),
    control(84, "ecs", 592, 270, 36, 32, 4),
    control(75, "touch", 664, 270, 36, 32, 31),
    control(76, "touch", 700, 270, 36, 32, 32),
    control(80, "button", 736, 270, 36, 32, 30),
]
for _i in range(MATRIX_ROWS):
    _y = MATRIX_TOP + MATRIX_PITCH * _i
    MAIN_FRONT += [
        control(88 + _i, "menu", 400, _y, 108, 14),
        control(41 + _i, "depth", 510, _y, 36, 14),
        control(99 + _i, "menu", 548, _y, 108, 14),
    ]

# The name panel sits at (0, 270) of the main, bank and preset pages.
NAME_FRAME_AT = (0, 270)
NAME_FRAME = [
    control(81, "namebutton", 264, 4, 130, 26, 6),
    control(82, "namebutton", 396, 4, 152, 26, 7),
]

# Bank and preset pages share one background: the bank page's slots 114-116
# (the preset page's 117-119 lie alike) and the preset page's OK area, 120.
FILE_TABLE = control(114, "filetable", 18, 24, 762, 238)
FILE_TABLE_COLUMNS = 5
FILE_TABLE_ROWS = 17
BROWSER = [
    FILE_TABLE,
    control(115, "button", 352, 4, 86, 12, 38),
    control(116, "touch", 700, 270, 36, 32, 13),
    control(120, "touch", 736, 270, 36, 32, 34),
]

SETUP = [
    control(79, "touch", 736, 270, 36, 32),
    control(124, "label", 110, 60, 100, 14),
    control(68, "plusminus", 420, 61, 66, 14),
    control(87, "button", 330, 136, 28, 24, 36),
    control(127, "menu", 648, 81, 120, 14),
    control(126, "menu", 648, 101, 120, 14),
    control(135, "paralabel", 548, 140, 176, 14),
    control(137, "paralabel", 548, 180, 218, 14),
    control(136, "file", 734, 136, 36, 24, 35),
    control(128, "button", 546, 206, 28, 24, 36),
    control(129, "button", 546, 226, 28, 24, 36),
    control(130, "button", 546, 246, 28, 24, 36),
]
# Parts of the Voices display: minus area, text, plus area.
VOICES_MINUS = (420, 61, 433, 75)
VOICES_TEXT = (433, 61, 471, 75)
VOICES_PLUS = (472, 61, 486, 75)
