"""Check mode of make_artwork.py: control rectangles over the backgrounds,
a preview with the control bitmaps in place, and a test that no label of a
background lies under a control (or under the name panel that covers the
bottom strip)."""

import os

from PIL import Image, ImageDraw

import backgrounds as bg
import paint as p
from layout import BROWSER, MAIN_FRONT, NAME_FRAME, NAME_FRAME_AT, SETUP, box

OUTLINE = (255, 0, 200)
INK = (255, 230, 0)
NAME_PANEL = (NAME_FRAME_AT[0], NAME_FRAME_AT[1], NAME_FRAME_AT[0] + 558, NAME_FRAME_AT[1] + 40)


def _shifted(controls, dx, dy):
    return [c._replace(x=c.x + dx, y=c.y + dy) for c in controls]


def _overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def collisions(page_name, inks, rects):
    found = []
    for string, ink in inks:
        for name, rect in rects:
            if _overlaps(ink, rect):
                found.append(f"{page_name}: label '{string}' {ink} lies under {name} {rect}")
    return found


def _state(bitmap, states, index):
    h = bitmap.height // states
    return bitmap.crop((0, h * index, bitmap.width, h * (index + 1)))


SAMPLE_TEXT = {0: "Sawtooth", 2: "Square1", 1: "RichSaw2", 3: "Organ1", 4: "0", 6: "+1", 5: "-1", 7: " 0",
               56: "0.00", 38: "1.00", 127: "Mod Wheel", 126: "Aftertouch", 68: "all", 124: "3.3 64 bit",
               135: "C:\\Presets\\Start.fxp", 137: "C:\\Morva\\Library"}


def place_controls(img, controls, build):
    """Draws each control's bitmap (or a sample text) where the editor puts it."""
    draw = ImageDraw.Draw(img)
    arial = p.font("LiberationSans-Regular.ttf", 11)
    for c in controls:
        if c.bitmap is not None:
            bitmap = build(c.bitmap)
            states = bitmap.height // c.h if c.kind != "radio" else 2
            if c.kind == "knob":
                piece = _state(bitmap, 101, (c.slot * 37) % 101)
            elif c.kind == "radio":
                piece = _state(bitmap, 2, 0)
                img.paste(piece.convert("RGB"), (c.x, c.y), piece)
                piece = bitmap.crop((18, 14, 36, 28))
                img.paste(piece.convert("RGB"), (c.x + 18, c.y), piece)
                continue
            else:
                piece = _state(bitmap, states, (c.slot + 1) % states)
            img.paste(piece.convert("RGB"), (c.x, c.y), piece)
        text = SAMPLE_TEXT.get(c.slot)
        if c.kind == "depth":
            text = "0.2500"
        elif c.kind == "menu" and 88 <= c.slot <= 98:
            text = "Velocity"
        elif c.kind == "menu" and 99 <= c.slot <= 109:
            text = "Filter Cutoff"
        if text:
            colour = p.LCD_TEXT if c.kind == "lcd" else (p.NAVY if c.kind == "label" else p.TEXT)
            draw.text((c.x + c.w / 2, c.y + c.h / 2), text, font=arial, fill=colour, anchor="mm")


def outline(img, controls, inks):
    draw = ImageDraw.Draw(img)
    for c in controls:
        x0, y0, x1, y1 = box(c)
        draw.rectangle([x0, y0, x1 - 1, y1 - 1], outline=OUTLINE)
    for _, (x0, y0, x1, y1) in inks:
        draw.rectangle([x0, y0, x1 - 1, y1 - 1], outline=INK)


def run(build, path):
    pages = {
        "main": (bg.main_background(), MAIN_FRONT + _shifted(NAME_FRAME, *NAME_FRAME_AT), True),
        "browser": (bg.browser_background(), BROWSER + _shifted(NAME_FRAME, *NAME_FRAME_AT), True),
        "setup": (bg.setup_background(), SETUP, False),
    }
    name_page = bg.name_frame()
    name_page.finish()
    problems = collisions("name panel", name_page.inks, [(f"slot {c.slot}", box(c)) for c in NAME_FRAME])
    sheets = []
    for page_name, (page, controls, with_name_panel) in pages.items():
        img = page.finish()
        rects = [(f"slot {c.slot}", box(c)) for c in controls]
        if with_name_panel:
            rects.append(("the name panel", NAME_PANEL))
        problems += collisions(page_name, page.inks, rects)
        checked = img.copy()
        outline(checked, controls, page.inks)
        preview = img.copy()
        if with_name_panel:
            preview.paste(build(3), NAME_FRAME_AT)
        place_controls(preview, controls, build)
        sheets += [preview, checked]
    sheet = Image.new("RGB", (bg.WIDTH, bg.HEIGHT * len(sheets)))
    for i, picture in enumerate(sheets):
        sheet.paste(picture, (0, bg.HEIGHT * i))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    sheet.save(path)
    print(f"wrote {path}")
    for line in problems:
        print(line)
    return 1 if problems else 0
