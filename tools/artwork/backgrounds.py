"""The page backgrounds: main page (id 1), bank and preset pages (id 2), the
name panel (id 3) and the setup page (id 25).

Each is drawn around the control rectangles of layout.py: panels with title
tabs, wells behind menus and displays, labels beside knobs. Text is drawn
after the shapes, at 1x; every text's ink box is kept so that the check mode
can prove that no label lies under a control.
"""

import paint as p
from controls import icon_gear, key_states
from layout import (BROWSER, FILE_TABLE, FILE_TABLE_COLUMNS, FILE_TABLE_ROWS, MAIN_FRONT, MATRIX_PITCH,
                    MATRIX_ROWS, MATRIX_TOP, NAME_FRAME, SETUP, VOICES_MINUS, VOICES_PLUS, VOICES_TEXT, box)
from paint import Canvas, draw_text, font

WIDTH, HEIGHT = 798, 310
FOOTER_TOP = 268

LABEL_FONT = (p.SANS, 8)
HEAD_FONT = (p.COND_BOLD, 7)
TITLE_FONT = (p.SANS_BOLD, 8)


class Page:
    """A picture in the making: shapes on a canvas, texts queued for 1x."""

    def __init__(self, w, h, gradient=True, flat=None):
        self.c = Canvas(w, h)
        if gradient:
            self.c.hi.paste(p.vertical_gradient(w * p.SS, h * p.SS, p.BG_TOP, p.BG_BOTTOM))
        if flat:
            self.c.hi.paste(p.rgba(flat), (0, 0, w * p.SS, h * p.SS))
        self.texts = []
        self.inks = []
        self.pictures = []

    def text(self, rect, string, face=LABEL_FONT, fill=p.LABEL, align="center", tracking=0):
        self.texts.append((rect, string, face, fill, align, tracking))

    def picture(self, image, x, y):
        """A finished 1x picture (RGBA) to lay over the shapes at (x, y)."""
        self.pictures.append((image, (x, y)))

    def finish(self):
        img = self.c.image()
        for image, xy in self.pictures:
            img.alpha_composite(image, xy)
        for rect, string, face, fill, align, tracking in self.texts:
            ink = draw_text(img, rect, string, font(*face), fill, align, tracking)
            self.inks.append((string, ink))
        return img.convert("RGB")


def titled_panel(page, title, rect, tab_x=10):
    p.panel(page.c, rect)
    width = round(font(*TITLE_FONT).getlength(title)) + 2 * (len(title) - 1) + 16
    tab = p.title_tab(page.c, rect[0] + tab_x, rect[1], width)
    page.text(tab, title, TITLE_FONT, p.TEXT, tracking=2)


def footer(page, top=FOOTER_TOP):
    c = page.c
    c.rect((0, top - 3, page.c.w, top), p.rgba(p.SHADOW, 60))
    c.rect((0, top, page.c.w, page.c.h), p.FOOTER)
    c.rect((0, top, page.c.w, top + 1), p.FOOTER_EDGE)


def caption_under(page, x, string):
    page.text((x, 302, x + 36, 310), string, (p.SANS_BOLD, 6), p.DIM, tracking=1)


def divider(page, x0, x1, y, string=None):
    if string:
        face = (p.SANS_BOLD, 6)
        half = (font(*face).getlength(string) + (len(string) - 1)) / 2 + 5
        mid = (x0 + x1) / 2
        page.c.rect((x0, y, mid - half, y + 1), p.PANEL_EDGE)
        page.c.rect((mid + half, y, x1, y + 1), p.PANEL_EDGE)
        page.text((mid - half, y - 5, mid + half, y + 6), string, face, p.DIM, tracking=1)
    else:
        page.c.rect((x0, y, x1, y + 1), p.PANEL_EDGE)


def knob_label(page, ctl):
    page.text((ctl.x - 8, ctl.y + 29, ctl.x + 36, ctl.y + 38), ctl.label)


def menu_well(page, ctl, step_arrows=False):
    p.well(page.c, box(ctl))
    if step_arrows:
        cy = ctl.y + ctl.h / 2
        p.triangle(page.c, ctl.x + 5.5, cy, 5, "left", p.DIM)
        p.triangle(page.c, ctl.x + ctl.w - 5.5, cy, 5, "right", p.DIM)


# Main page ---------------------------------------------------------------

MAIN_PANELS = (
    ("OSC 1", (8, 14, 192, 132)),
    ("OSC 2", (8, 140, 192, 254)),
    ("FILTER", (196, 14, 294, 254)),
    ("AMP", (298, 14, 392, 254)),
    ("MOD MATRIX", (396, 14, 662, 174)),
    ("CHORUS", (396, 184, 552, 254)),
    ("LFO", (672, 14, 792, 106)),
    ("GLIDE", (672, 116, 792, 184)),
)

MAIN_CAPTIONS = ((556, "EXPORT"), (592, "MIDI"), (664, "UNDO"), (700, "REDO"), (736, "SETUP"))


def main_background():
    page = Page(WIDTH, HEIGHT)
    for title, rect in MAIN_PANELS:
        titled_panel(page, title, rect)
    for ctl in MAIN_FRONT:
        if ctl.kind == "knob":
            knob_label(page, ctl)
        elif ctl.kind == "menu" and ctl.x == 38:
            menu_well(page, ctl, step_arrows=True)
        elif ctl.kind == "lcd":
            p.lcd_well(page.c, box(ctl))
        elif ctl.kind == "display":
            p.well(page.c, box(ctl))
    oscillator_heads(page)
    matrix_table(page)
    divider(page, 204, 288, 108, "ENVELOPE")
    divider(page, 304, 386, 108, "ENVELOPE")
    page.text((682, 27, 718, 36), "Wave")
    page.text((726, 27, 774, 36), "Sync")
    page.text((680, 167, 724, 176), "Bend")
    signal_flow(page)
    footer(page)
    for x, string in MAIN_CAPTIONS:
        caption_under(page, x, string)
    return page


def oscillator_heads(page):
    for top in (41, 155):
        page.text((38, top - 12, 120, top - 3), "WAVE", HEAD_FONT, p.DIM, tracking=1)
        page.text((122, top - 12, 140, top - 3), "OCT", HEAD_FONT, p.DIM)
        page.text((22, top, 36, top + 14), "1", HEAD_FONT, p.DIM)
        page.text((22, top + 18, 36, top + 32), "2", HEAD_FONT, p.DIM)


def matrix_table(page):
    top = MATRIX_TOP
    bottom = MATRIX_TOP + MATRIX_PITCH * (MATRIX_ROWS - 1) + 14
    p.well(page.c, (400, top - 1, 656, bottom + 1))
    for i in range(1, MATRIX_ROWS, 2):
        y = top + 1 + MATRIX_PITCH * i
        page.c.rect((401, y, 655, y + MATRIX_PITCH), p.STRIPE)
    for x in (509, 547):
        page.c.rect((x, top, x + 1, bottom), (34, 46, 70))
    head_y = (top - 12, top - 3)
    page.text((400, head_y[0], 508, head_y[1]), "SOURCE", HEAD_FONT, p.DIM, tracking=1)
    page.text((508, head_y[0], 548, head_y[1]), "AMOUNT", HEAD_FONT, p.DIM)
    page.text((548, head_y[0], 656, head_y[1]), "DESTINATION", HEAD_FONT, p.DIM, tracking=1)


FLOW_BOXES = (
    ("OSC 1", (566, 200, 604, 212)),
    ("OSC 2", (566, 228, 604, 240)),
    ("FILTER", (620, 214, 660, 226)),
    ("AMP", (676, 214, 706, 226)),
    ("CHORUS", (722, 214, 766, 226)),
)


def signal_flow(page):
    """A small picture of the voice's signal path in the free corner."""
    c = page.c
    edge = p.mix(p.PANEL_EDGE, p.BG_BOTTOM, 0.2)
    for name, rect in FLOW_BOXES:
        c.rect(rect, p.rgba(p.PANEL_BOTTOM), radius=3, outline=edge)
        page.text(rect, name, (p.SANS_BOLD, 6), p.DIM, tracking=1)
    line = p.mix(p.DIM, p.BG_BOTTOM, 0.3)
    c.polyline([(604, 206), (611, 206), (611, 220), (616, 220)], line, 1.0, round_ends=False)
    c.polyline([(604, 234), (611, 234), (611, 220)], line, 1.0, round_ends=False)
    for x0, x1 in ((660, 672), (706, 718), (766, 784)):
        c.polyline([(x0, 220), (x1, 220)], line, 1.0, round_ends=False)
    for x in (619, 675, 721, 787):
        p.triangle(c, x - 1.5, 220, 5, "right", line)
    page.text((760, 228, 792, 236), "OUT", (p.SANS_BOLD, 6), p.DIM, tracking=1)


# Bank and preset pages ---------------------------------------------------------

def browser_background():
    page = Page(WIDTH, HEIGHT)
    c = page.c
    title = next(ctl for ctl in BROWSER if ctl.kind == "button")
    c.rect((18, 10, title.x - 8, 11), p.PANEL_EDGE)
    c.rect((title.x + title.w + 8, 10, 780, 11), p.PANEL_EDGE)
    x0, y0, x1, y1 = box(FILE_TABLE)
    p.well(c, (x0 - 2, y0 - 2, x1 + 2, y1 + 2), radius=3)
    row_h = (y1 - y0) / FILE_TABLE_ROWS
    for j in range(1, FILE_TABLE_ROWS, 2):
        c.rect((x0, y0 + j * row_h, x1, y0 + (j + 1) * row_h), p.STRIPE)
    col_w = (x1 - x0) / FILE_TABLE_COLUMNS
    for i in range(1, FILE_TABLE_COLUMNS):
        x = round(x0 + i * col_w)
        c.rect((x, y0, x + 1, y1), (34, 46, 70))
    footer(page)
    return page


# Name panel --------------------------------------------------------------------

def name_frame():
    page = Page(558, 40, gradient=False, flat=p.FOOTER)
    page.text((16, 6, 200, 24), "MORVA", (p.SANS_BOLD, 17), p.TEXT, align="left", tracking=5)
    page.text((17, 27, 200, 35), "SUBTRACTIVE SYNTHESIZER", (p.SANS_BOLD, 6), p.DIM, align="left", tracking=1)
    for ctl, caption in zip(NAME_FRAME, ("BANK", "PRESET")):
        page.text((ctl.x, 32, ctl.x + ctl.w, 40), caption, (p.SANS_BOLD, 6), p.DIM, tracking=1)
    return page


# Setup page ----------------------------------------------------------------------

ABOUT_LINES = (
    ("Morva Free", (p.SANS_BOLD, 11), p.TEXT, 16),
    ("Subtractive synthesizer, VST 2.4 instrument", LABEL_FONT, p.LABEL, 18),
    ("16 voices, two wavetable oscillators with 30 waves,", LABEL_FONT, p.LABEL, 12),
    ("five filter types, two envelopes, LFO, glide,", LABEL_FONT, p.LABEL, 12),
    ("an 11-row modulation matrix and chorus.", LABEL_FONT, p.LABEL, 20),
)
TIPS = (
    "Drag a knob up or down; hold Shift for fine steps.",
    "Ctrl-click a knob to return it to its default.",
    "Right-click a matrix amount to type a value.",
    "Click the ends of a wave menu to step the wave.",
)
SETUP_TOGGLES = ("Osc PW Offset", "Accept Program Change", "Allow Host to set program", "Accept MIDI Vol CC 7")


def setup_background():
    page = Page(WIDTH, HEIGHT)
    page.text((20, 8, 200, 32), "MORVA", (p.SANS_BOLD, 18), p.TEXT, align="left", tracking=5)
    page.text((150, 8, 300, 32), "SETUP", (p.SANS_BOLD, 10), p.ACCENT, align="left", tracking=3)
    titled_panel(page, "ABOUT", (16, 48, 312, 266))
    titled_panel(page, "PROGRAM", (322, 48, 530, 266))
    titled_panel(page, "SYSTEM", (540, 48, 786, 266))
    about(page)
    program_settings(page)
    system_settings(page)
    footer(page)
    back = next(ctl for ctl in SETUP if ctl.kind == "touch")
    gear = key_states(36, 64, icon_gear)
    page.picture(gear.crop((0, 32, 36, 64)), back.x, back.y)
    caption_under(page, back.x, "SETUP")
    return page


def about(page):
    version = next(ctl for ctl in SETUP if ctl.kind == "label")
    page.text((28, version.y, version.x - 6, version.y + version.h), "Version", align="right")
    x0, y0, x1, y1 = box(version)
    page.c.rect((x0 - 2, y0 - 2, x1 + 2, y1 + 2), p.PLATE, radius=3, outline=p.LCD_EDGE)
    y = 88
    for string, face, fill, step in ABOUT_LINES:
        page.text((28, y, 306, y + 10), string, face, fill, align="left")
        y += step
    divider(page, 28, 300, y + 4, "TIPS")
    y += 16
    for tip in TIPS:
        page.text((28, y, 306, y + 10), tip, LABEL_FONT, p.DIM, align="left")
        y += 16


def program_settings(page):
    c = page.c
    page.text((334, 61, 414, 75), "Voices", align="left", fill=p.TEXT)
    p.well(c, VOICES_TEXT)
    for rect, sign in ((VOICES_MINUS, "-"), (VOICES_PLUS, "+")):
        p.key(c, rect, radius=2.5)
        cx, cy = (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2
        c.rect((cx - 3, cy - 0.6, cx + 3, cy + 0.6), p.TEXT)
        if sign == "+":
            c.rect((cx - 0.6, cy - 3, cx + 0.6, cy + 3), p.TEXT)
    page.text((334, 80, 524, 90), "Voices this program may play at once", fill=p.DIM, align="left")
    pw = next(ctl for ctl in SETUP if ctl.slot == 87)
    page.text((pw.x + 34, pw.y, 524, pw.y + pw.h), SETUP_TOGGLES[0], fill=p.TEXT, align="left")


def system_settings(page):
    c = page.c
    page.text((552, 62, 780, 71), "CONTROLLER SOURCES", HEAD_FONT, p.DIM, align="left", tracking=1)
    for ctl, name in zip((s for s in SETUP if s.kind == "menu"), ("MW Source", "AT Source")):
        page.text((552, ctl.y, ctl.x - 6, ctl.y + ctl.h), name, fill=p.TEXT, align="left")
        p.well(c, box(ctl))
    divider(page, 548, 778, 122)
    labels = [s for s in SETUP if s.kind == "paralabel"]
    for ctl, name in zip(labels, ("Default Preset Path", "Default Library Path")):
        page.text((ctl.x, ctl.y - 13, ctl.x + 170, ctl.y - 3), name, fill=p.TEXT, align="left")
        p.well(c, box(ctl))
    startup = next(s for s in SETUP if s.kind == "file")
    page.text((startup.x - 20, startup.y - 13, startup.x + startup.w + 12, startup.y - 3), "Startup Sound",
              (p.SANS_BOLD, 6), p.DIM, tracking=1)
    divider(page, 548, 778, 200)
    for ctl, name in zip((s for s in SETUP if s.slot in (128, 129, 130)), SETUP_TOGGLES[1:]):
        page.text((ctl.x + 34, ctl.y, 780, ctl.y + ctl.h), name, fill=p.TEXT, align="left")
