"""The control bitmaps: the knob film strip, multi-state buttons and keys,
lights, the radio group, menu backgrounds and the name buttons.

Every builder returns a 1x RGBA image whose states are stacked top to
bottom (state 0 first), as the editor's controls expect.
"""

import math

from PIL import Image

import paint as p
from paint import Canvas, draw_text, font

KNOB_FRAMES = 101
KNOB_SIZE = 28
# The pointer sweeps 270 degrees: from 7:30 o'clock (minimum) clockwise over
# 12 o'clock to 4:30 (maximum). Angles run clockwise from 3 o'clock.
KNOB_START_DEG = 135.0
KNOB_SWEEP_DEG = 270.0

ICON = p.TEXT
ICON_ON = (236, 246, 255)


def stack(states):
    """Stacks equally sized state pictures top to bottom."""
    w, h = states[0].size
    out = Image.new("RGBA", (w, h * len(states)), (0, 0, 0, 0))
    for i, state in enumerate(states):
        out.paste(state, (0, h * i))
    return out


# Knob ---------------------------------------------------------------------

def knob_frame(value):
    c = Canvas(KNOB_SIZE, KNOB_SIZE)
    cx = cy = KNOB_SIZE / 2
    end = KNOB_START_DEG + KNOB_SWEEP_DEG
    c.arc(cx, cy, 12.3, KNOB_START_DEG, end, (12, 18, 30), 2.4)
    angle = KNOB_START_DEG + KNOB_SWEEP_DEG * value
    if value > 0:
        c.arc(cx, cy, 12.3, KNOB_START_DEG, angle, p.ACCENT, 2.2)
    c.circle(cx, cy + 0.9, 9.6, fill=p.rgba(p.SHADOW, 170))
    c.circle(cx, cy, 9.4, fill=(20, 29, 46))
    c.gradient_rect((cx - 8.6, cy - 8.6, cx + 8.6, cy + 8.6), (78, 102, 140), (38, 53, 80), radius=8.6)
    c.circle(cx, cy, 6.6, fill=(50, 68, 100))
    c.gradient_rect((cx - 6.2, cy - 6.2, cx + 6.2, cy + 6.2), (62, 84, 120), (44, 61, 92), radius=6.2)
    rad = math.radians(angle)
    inner = (cx + 3.0 * math.cos(rad), cy + 3.0 * math.sin(rad))
    outer = (cx + 8.0 * math.cos(rad), cy + 8.0 * math.sin(rad))
    c.polyline([inner, outer], p.TEXT, 1.7)
    return c.image()


def knob_strip():
    return stack([knob_frame(k / (KNOB_FRAMES - 1)) for k in range(KNOB_FRAMES)])


# Keys with icons -------------------------------------------------------------

def key_states(w, h, icon, box=None, states=(False, True), radius=4.0):
    """A w x h bitmap of one key per state (False = normal, True = lit or
    pressed), stacked, with icon(c, colour, on) drawn on each."""
    h //= len(states)
    box = box or (2, 2, w - 2, h - 2)
    pictures = []
    for on in states:
        c = Canvas(w, h)
        p.key(c, box, on, radius)
        if icon:
            icon(c, ICON_ON if on else ICON, on)
        pictures.append(c.image())
    return stack(pictures)


def icon_export(c, colour, on, down=False):
    c.polyline([(11, 17), (11, 23), (25, 23), (25, 17)], colour, 1.6)
    if down:
        c.polyline([(18, 8), (18, 19)], colour, 1.6)
        c.polyline([(14, 15.5), (18, 19.5), (22, 15.5)], colour, 1.6)
    else:
        c.polyline([(18, 20), (18, 8.5)], colour, 1.6)
        c.polyline([(14, 12.5), (18, 8.5), (22, 12.5)], colour, 1.6)


def icon_import(c, colour, on):
    icon_export(c, colour, on, down=True)


def _undo_points(mirror):
    pts = [(12.5, 11.5), (19, 11.5)] + p.arc_points(19, 16.75, 5.25, 270, 450, 16)[1:] + [(13.5, 22)]
    if mirror:
        pts = [(36 - x, y) for x, y in pts]
    return pts


def icon_undo(c, colour, on, mirror=False):
    c.polyline(_undo_points(mirror), colour, 1.7)
    head = [(16, 8), (12.5, 11.5), (16, 15)]
    if mirror:
        head = [(36 - x, y) for x, y in head]
    c.polyline(head, colour, 1.7)


def icon_redo(c, colour, on):
    icon_undo(c, colour, on, mirror=True)


def icon_gear(c, colour, on):
    cx, cy = 18, 16
    points = []
    teeth = 8
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4) - math.pi / 2
        r = 8.2 if (i % 4) in (1, 2) else 6.0
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    c.polygon(points, colour)
    face = p.mix(p.KEY_ON_TOP, p.KEY_ON_BOTTOM, 0.5) if on else p.mix(p.KEY_TOP, p.KEY_BOTTOM, 0.5)
    c.circle(cx, cy, 2.6, fill=face)


def icon_cancel(c, colour, on):
    c.polyline([(13, 11), (23, 21)], colour, 2.0)
    c.polyline([(23, 11), (13, 21)], colour, 2.0)


def icon_ok(c, colour, on):
    c.polyline([(11.5, 16.5), (16, 21), (24.5, 11)], colour, 2.2)


def icon_midi(c, colour, on):
    cx, cy = 18, 16
    c.circle(cx, cy, 7.6, outline=colour, width=1.4)
    for a in (180, 225, 270, 315, 0):
        x = cx + 4.3 * math.cos(math.radians(a))
        y = cy + 4.3 * math.sin(math.radians(a)) + 1
        c.circle(x, y, 1.05, fill=colour)
    c.rect((cx - 1.5, cy + 6.2, cx + 1.5, cy + 8.4), colour)


def icon_folder(c, colour, on):
    c.polygon([(10, 7.5), (15, 7.5), (16.5, 9), (26, 9), (26, 18.5), (10, 18.5)], colour)
    face = p.mix(p.KEY_ON_TOP, p.KEY_ON_BOTTOM, 0.6) if on else p.mix(p.KEY_TOP, p.KEY_BOTTOM, 0.6)
    c.rect((11.2, 10.4, 24.8, 17.3), face)
    c.polygon([(16.5, 11.2), (16.5, 16.6), (21, 13.9)], colour)


def blank_key():
    return key_states(36, 64, None)


# Switches, lights ------------------------------------------------------------

def toggle_switch():
    """28 x 24 per state; drawn only in rows 5..19 because the setup page
    stacks these buttons 20 pixels apart and their rectangles overlap."""
    pictures = []
    for on in (False, True):
        c = Canvas(28, 24)
        box = (3, 6, 25, 18)
        c.rect((3, 7, 25, 19), p.rgba(p.WELL_LIP, 140), radius=6)
        if on:
            c.gradient_rect(box, p.ACCENT, p.ACCENT_DARK, radius=6)
        else:
            c.rect(box, p.WELL, radius=6)
        c.rect(box, None, radius=6, outline=p.KEY_ON_EDGE if on else p.KEY_EDGE)
        knob_x = 19 if on else 9
        c.circle(knob_x, 12.6, 4.6, fill=p.rgba(p.SHADOW, 140))
        c.circle(knob_x, 12, 4.3, fill=ICON_ON if on else (124, 144, 176))
        pictures.append(c.image())
    return stack(pictures)


def light():
    pictures = []
    for on in (False, True):
        c = Canvas(10, 11)
        p.led(c, 5, 5.5, 3.4, on)
        pictures.append(c.image())
    return stack(pictures)


# Text keys -------------------------------------------------------------------

FILTER_TYPES = ("LP12", "LP24", "LP2+", "BP12", "HP12")


def filter_radio():
    """Five 18 x 14 cells side by side; row 0 all cells off, row 1 all on."""
    cell_w, cell_h = 18, 14
    rows = []
    for on in (False, True):
        c = Canvas(cell_w * len(FILTER_TYPES), cell_h)
        for i in range(len(FILTER_TYPES)):
            p.key(c, (i * cell_w + 0.5, 0.5, (i + 1) * cell_w - 0.5, cell_h - 1), on, radius=2.5)
        img = c.image()
        fnt = font(p.NARROW_BOLD, 7)
        for i, name in enumerate(FILTER_TYPES):
            draw_text(img, (i * cell_w, 0, (i + 1) * cell_w, cell_h - 1), name, fnt,
                      ICON_ON if on else p.LABEL)
        rows.append(img)
    return stack(rows)


GLIDE_MODES = ("OFF", "HELD", "ON", "BEND")


def glide_mode():
    """Four 36 x 24 states for the glide modes, in their value order."""
    pictures = []
    for i, name in enumerate(GLIDE_MODES):
        on = i > 0
        c = Canvas(36, 24)
        p.key(c, (2, 2, 34, 22), on)
        img = c.image()
        draw_text(img, (2, 2, 34, 22), name, font(p.SANS_BOLD, 8), ICON_ON if on else p.LABEL, tracking=1)
        pictures.append(img)
    return stack(pictures)


def page_title():
    """Two 86 x 12 states: the bank page's and the preset page's title."""
    pictures = []
    for name in ("BANKS", "PRESETS"):
        c = Canvas(86, 12)
        c.gradient_rect((0, 0, 86, 12), p.mix(p.TAB, p.TAB_EDGE, 0.25), p.TAB, radius=6)
        c.rect((0, 0, 86, 12), None, radius=6, outline=p.TAB_EDGE)
        img = c.image()
        draw_text(img, (0, 0, 86, 12), name, font(p.SANS_BOLD, 8), p.TEXT, tracking=2)
        pictures.append(img)
    return stack(pictures)


# LFO waveforms ---------------------------------------------------------------

_NOISE = (0.0, 0.7, -0.5, 0.9, -0.9, 0.4, -0.6, 0.8, -0.2, 0.0)
_STEPS = (0.6, -0.35, 0.95, -0.8, 0.2)


def _wave_points(index, x0, x1, yc, amp):
    n = 48
    if index == 0:
        return [(x0 + (x1 - x0) * i / n, yc - amp * math.sin(2 * math.pi * i / n)) for i in range(n + 1)]
    if index == 1:
        q = (x1 - x0) / 4
        return [(x0, yc), (x0 + q, yc - amp), (x0 + 3 * q, yc + amp), (x1, yc)]
    if index == 2:
        return [(x0, yc), (x0, yc - amp), (x1, yc + amp), (x1, yc)]
    if index == 3:
        xm = (x0 + x1) / 2
        return [(x0, yc), (x0, yc - amp), (xm, yc - amp), (xm, yc + amp), (x1, yc + amp), (x1, yc)]
    if index == 4:
        step = (x1 - x0) / (len(_NOISE) - 1)
        return [(x0 + step * i, yc - amp * v) for i, v in enumerate(_NOISE)]
    step = (x1 - x0) / len(_STEPS)
    pts = []
    for i, v in enumerate(_STEPS):
        pts += [(x0 + step * i, yc - amp * v), (x0 + step * (i + 1), yc - amp * v)]
    return pts


def lfo_wave():
    """Six 20 x 18 states: sine, triangle, saw (falling), square, noise, sample and hold."""
    pictures = []
    for index in range(6):
        c = Canvas(20, 18)
        p.key(c, (1, 1, 19, 17), False, radius=3)
        c.polyline(_wave_points(index, 4.5, 15.5, 9, 4.2), p.ACCENT, 1.3)
        pictures.append(c.image())
    return stack(pictures)


# Menu backgrounds and name buttons -------------------------------------------

def sync_menu():
    """48 x 14 per state: free-running rate (state 0), tempo-synced note length (state 1)."""
    pictures = []
    for synced in (False, True):
        c = Canvas(48, 14)
        p.well(c, (0, 0, 48, 14), fill=(20, 44, 78) if synced else p.WELL)
        if synced:
            c.rect((0, 0, 48, 14), None, radius=2, outline=p.rgba(p.ACCENT, 200))
            c.circle(44.2, 7, 1.4, fill=p.ACCENT)
        pictures.append(c.image())
    return stack(pictures)


def name_button(w, arrows):
    """Two w x 26 states: closed and open (browser page shown)."""
    pictures = []
    for on in (False, True):
        c = Canvas(w, 26)
        box = (1, 1, w - 1, 25)
        c.rect((1, 1, w - 1, 26), p.rgba(p.WELL_LIP, 150), radius=5)
        c.gradient_rect(box, (14, 21, 35) if not on else (24, 50, 88), (10, 15, 26) if not on else (16, 34, 62),
                        radius=5)
        c.rect(box, None, radius=5, outline=p.KEY_ON_EDGE if on else p.KEY_EDGE)
        if arrows:
            colour = p.ACCENT if on else p.DIM
            p.triangle(c, 7, 13, 6, "left", colour)
            p.triangle(c, w - 7, 13, 6, "right", colour)
        pictures.append(c.image())
    return stack(pictures)
