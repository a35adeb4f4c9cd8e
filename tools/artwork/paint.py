"""Drawing helpers for the editor artwork: colours, fonts, a supersampled
canvas for smooth shapes, crisp 1x text, and the recurring parts (panels,
recessed wells, keys, LEDs, icons).

Shapes are drawn on a canvas SS times larger and box-filtered down, which
anti-aliases every edge; text is drawn afterwards at 1x so that FreeType's
hinting keeps small labels sharp. All coordinates are 1x pixels; a box
(x0, y0, x1, y1) covers x0 <= x < x1, y0 <= y < y1.
"""

import math
import os

from PIL import Image, ImageDraw, ImageFont

SS = 4

# The product's two text colours: light text on dark wells, and a dark
# navy used on light plates.
TEXT = (206, 221, 239)
NAVY = (32, 39, 55)
# Dark blue text of the oscillator range displays; they sit on light LCD wells.
LCD_TEXT = (0, 44, 113)

BG_TOP = (31, 45, 70)
BG_BOTTOM = (21, 30, 48)
PANEL_TOP = (39, 56, 86)
PANEL_BOTTOM = (31, 45, 70)
PANEL_EDGE = (62, 86, 124)
PANEL_SHINE = (74, 100, 142)
TAB = (44, 92, 156)
TAB_EDGE = (84, 140, 210)
LABEL = (152, 172, 202)
DIM = (104, 124, 156)
WELL = (12, 18, 30)
WELL_EDGE = (6, 10, 18)
WELL_LIP = (66, 88, 122)
STRIPE = (19, 27, 43)
LCD = (176, 200, 230)
LCD_EDGE = (110, 134, 170)
PLATE = (186, 204, 228)
ACCENT = (88, 176, 255)
ACCENT_DARK = (36, 84, 148)
KEY_TOP = (52, 72, 106)
KEY_BOTTOM = (36, 51, 78)
KEY_EDGE = (84, 110, 152)
KEY_ON_TOP = (58, 120, 196)
KEY_ON_BOTTOM = (38, 86, 150)
KEY_ON_EDGE = (120, 186, 255)
FOOTER = (15, 22, 36)
FOOTER_EDGE = (54, 74, 106)
SHADOW = (4, 7, 14)

FONT_DIRS = ("/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation")
SANS = "DejaVuSans.ttf"
SANS_BOLD = "DejaVuSans-Bold.ttf"
COND = "DejaVuSansCondensed.ttf"
COND_BOLD = "DejaVuSansCondensed-Bold.ttf"
NARROW_BOLD = "LiberationSansNarrow-Bold.ttf"

_fonts = {}


def font(name, size):
    key = (name, size)
    if key not in _fonts:
        for folder in FONT_DIRS:
            path = os.path.join(folder, name)
            if os.path.exists(path):
                _fonts[key] = ImageFont.truetype(path, size, layout_engine=ImageFont.Layout.BASIC)
                break
        else:
            raise FileNotFoundError(name)
    return _fonts[key]


def mix(a, b, t):
    """Colour between a (t = 0) and b (t = 1)."""
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def rgba(colour, alpha=255):
    return tuple(colour[:3]) + (alpha,)


def vertical_gradient(w, h, top, bottom):
    column = Image.new("RGBA", (1, h))
    column.putdata([rgba(mix(top, bottom, y / max(1, h - 1))) for y in range(h)])
    return column.resize((w, h), Image.Resampling.NEAREST)


class Canvas:
    """An RGBA picture drawn SS times larger; image() gives the 1x result.

    Each shape is drawn on a small layer over its own bounds and composited,
    so that translucent shapes blend with what lies below."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.hi = Image.new("RGBA", (w * SS, h * SS), fill)

    def _shape(self, bounds, paint):
        """Calls paint(draw, ox, oy) on a layer over bounds (1x) and composites it."""
        x0 = max(0, math.floor(bounds[0] * SS) - SS)
        y0 = max(0, math.floor(bounds[1] * SS) - SS)
        x1 = min(self.hi.width, math.ceil(bounds[2] * SS) + SS)
        y1 = min(self.hi.height, math.ceil(bounds[3] * SS) + SS)
        if x1 <= x0 or y1 <= y0:
            return
        layer = Image.new("RGBA", (x1 - x0, y1 - y0), (0, 0, 0, 0))
        draw = ImageDraw.Draw(layer)
        draw.layer = layer
        paint(draw, x0, y0)
        self.hi.alpha_composite(layer, (x0, y0))

    @staticmethod
    def _xy(box, ox, oy):
        x0, y0, x1, y1 = box
        return [round(x0 * SS) - ox, round(y0 * SS) - oy, round(x1 * SS) - 1 - ox, round(y1 * SS) - 1 - oy]

    def rect(self, box, fill, radius=0.0, outline=None, width=1.0):
        self._shape(box, lambda d, ox, oy: d.rounded_rectangle(
            self._xy(box, ox, oy), radius=round(radius * SS), fill=_c(fill),
            outline=_c(outline), width=round(width * SS)))

    def gradient_rect(self, box, top, bottom, radius=0.0):
        def paint(d, ox, oy):
            x0, y0, x1, y1 = self._xy(box, ox, oy)
            fill = vertical_gradient(x1 - x0 + 1, y1 - y0 + 1, top, bottom)
            mask = Image.new("L", fill.size, 0)
            ImageDraw.Draw(mask).rounded_rectangle([0, 0, fill.width - 1, fill.height - 1],
                                                   radius=round(radius * SS), fill=255)
            d.layer.paste(fill, (x0, y0), mask)
        self._shape(box, paint)

    def ellipse(self, box, fill=None, outline=None, width=1.0):
        self._shape(box, lambda d, ox, oy: d.ellipse(self._xy(box, ox, oy), fill=_c(fill),
                                                     outline=_c(outline), width=round(width * SS)))

    def circle(self, cx, cy, r, fill=None, outline=None, width=1.0):
        self.ellipse((cx - r, cy - r, cx + r, cy + r), fill, outline, width)

    def polygon(self, points, fill):
        self._shape(_bounds(points, 0), lambda d, ox, oy: d.polygon(
            [(x * SS - ox, y * SS - oy) for x, y in points], fill=_c(fill)))

    def polyline(self, points, fill, width=1.0, round_ends=True):
        w = max(1, round(width * SS))

        def paint(d, ox, oy):
            pts = [(x * SS - ox, y * SS - oy) for x, y in points]
            d.line(pts, fill=_c(fill), width=w, joint="curve")
            if round_ends:
                r = w / 2
                for x, y in (pts[0], pts[-1]):
                    d.ellipse([x - r, y - r, x + r, y + r], fill=_c(fill))
        self._shape(_bounds(points, width), paint)

    def arc(self, cx, cy, r, start_deg, end_deg, fill, width):
        """Arc of radius r (to the stroke's centre), angles clockwise from 3 o'clock."""
        outer = r + width / 2
        box = (cx - outer, cy - outer, cx + outer, cy + outer)
        self._shape(box, lambda d, ox, oy: d.arc(
            [box[0] * SS - ox, box[1] * SS - oy, box[2] * SS - ox, box[3] * SS - oy],
            start_deg, end_deg, fill=_c(fill), width=round(width * SS)))

    def image(self):
        return self.hi.resize((self.w, self.h), Image.Resampling.BOX)


def _bounds(points, margin):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs) - margin, min(ys) - margin, max(xs) + margin, max(ys) + margin)


def _c(colour):
    if colour is None:
        return None
    return colour if len(colour) == 4 else rgba(colour)


# Text at 1x ------------------------------------------------------------------

def text_size(string, fnt):
    x0, y0, x1, y1 = fnt.getbbox(string, anchor="ls")
    return x1 - x0, y1 - y0


def cap_height(fnt):
    return -fnt.getbbox("H", anchor="ls")[1]


def draw_text(img, box, string, fnt, fill, align="center", tracking=0):
    """Draws string in box, its capitals centred vertically; returns the ink box.

    tracking adds that many pixels between letters (for spaced capitals)."""
    draw = ImageDraw.Draw(img)
    x0, y0, x1, y1 = box
    width = _advance(string, fnt, tracking)
    if align == "center":
        x = x0 + (x1 - x0 - width) / 2
    elif align == "right":
        x = x1 - width
    else:
        x = x0
    x = round(x)
    baseline = round(y0 + (y1 - y0 + cap_height(fnt)) / 2)
    ink = None
    for ch in (string if tracking else [string]):
        draw.text((x, baseline), ch, font=fnt, fill=_c(fill), anchor="ls")
        bx0, by0, bx1, by1 = fnt.getbbox(ch, anchor="ls")
        part = (x + bx0, baseline + by0, x + bx1, baseline + by1)
        ink = part if ink is None else (min(ink[0], part[0]), min(ink[1], part[1]),
                                        max(ink[2], part[2]), max(ink[3], part[3]))
        x += round(fnt.getlength(ch)) + tracking
    return ink


def _advance(string, fnt, tracking):
    if not tracking:
        return fnt.getlength(string)
    return sum(round(fnt.getlength(ch)) for ch in string) + tracking * (len(string) - 1)


# Recurring parts (drawn on a Canvas) ------------------------------------------

def panel(c, box, radius=6):
    x0, y0, x1, y1 = box
    c.rect((x0, y0 + 1, x1, y1 + 1), rgba(SHADOW, 110), radius)
    c.gradient_rect(box, PANEL_TOP, PANEL_BOTTOM, radius)
    c.rect(box, None, radius, outline=PANEL_EDGE)
    c.rect((x0 + radius, y0 + 1, x1 - radius, y0 + 2), rgba(PANEL_SHINE, 120))


def title_tab(c, x, y, width, height=12):
    """Accent tab centred on a panel's top edge at y; text goes on it later."""
    box = (x, y - height / 2, x + width, y + height / 2)
    c.gradient_rect(box, mix(TAB, TAB_EDGE, 0.25), TAB, radius=height / 2)
    c.rect(box, None, radius=height / 2, outline=TAB_EDGE)
    return box


def well(c, box, radius=2.0, fill=WELL):
    """A recessed well: a dark lip on top, a light lip at the bottom."""
    x0, y0, x1, y1 = box
    c.rect((x0, y0, x1, y1 + 1), rgba(WELL_LIP, 150), radius)
    c.rect(box, WELL_EDGE, radius)
    c.rect((x0 + 1, y0 + 1, x1 - 1, y1 - 1), fill, max(0, radius - 1))


def lcd_well(c, box, fill=LCD, radius=2.0):
    x0, y0, x1, y1 = box
    c.rect((x0, y0, x1, y1 + 1), rgba(WELL_LIP, 150), radius)
    c.rect(box, LCD_EDGE, radius)
    c.gradient_rect((x0 + 1, y0 + 1, x1 - 1, y1 - 1), mix(fill, (255, 255, 255), 0.15), fill,
                    max(0, radius - 1))


def key(c, box, on=False, radius=4.0):
    """A raised key: gradient face, edge, a bright top line and a drop shadow."""
    x0, y0, x1, y1 = box
    top, bottom, edge = (KEY_ON_TOP, KEY_ON_BOTTOM, KEY_ON_EDGE) if on else (KEY_TOP, KEY_BOTTOM, KEY_EDGE)
    c.rect((x0, y0 + 1, x1, y1 + 1), rgba(SHADOW, 150), radius)
    c.gradient_rect(box, top, bottom, radius)
    c.rect(box, None, radius, outline=edge)
    c.rect((x0 + radius, y0 + 1, x1 - radius, y0 + 1.75), rgba(mix(top, (255, 255, 255), 0.35), 160))


def led(c, cx, cy, r, on):
    if on:
        c.circle(cx, cy, r + 1.2, fill=rgba(ACCENT, 90))
        c.circle(cx, cy, r, fill=(70, 150, 240), outline=(150, 210, 255), width=0.75)
        c.circle(cx - r * 0.3, cy - r * 0.35, r * 0.4, fill=(225, 242, 255, 230))
    else:
        c.circle(cx, cy, r, fill=(20, 30, 48), outline=(70, 92, 126), width=0.75)
        c.circle(cx - r * 0.3, cy - r * 0.35, r * 0.35, fill=(70, 92, 126, 150))


def triangle(c, cx, cy, size, direction, fill):
    """A small arrow head pointing 'left', 'right', 'up' or 'down'."""
    h = size / 2
    pts = {
        "left": [(cx + h * 0.8, cy - h), (cx + h * 0.8, cy + h), (cx - h * 0.8, cy)],
        "right": [(cx - h * 0.8, cy - h), (cx - h * 0.8, cy + h), (cx + h * 0.8, cy)],
        "up": [(cx - h, cy + h * 0.8), (cx + h, cy + h * 0.8), (cx, cy - h * 0.8)],
        "down": [(cx - h, cy - h * 0.8), (cx + h, cy - h * 0.8), (cx, cy + h * 0.8)],
    }[direction]
    c.polygon(pts, fill)


def arc_points(cx, cy, r, start_deg, end_deg, steps=24):
    """Points along an arc, angles clockwise from 3 o'clock (screen y down)."""
    return [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
            for a in (start_deg + (end_deg - start_deg) * i / steps for i in range(steps + 1))]
