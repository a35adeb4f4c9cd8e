#!/usr/bin/python3
"""Draws every bitmap of the product editor into resources/bitmaps/bmp<id>.png.

    /usr/bin/python3 tools/artwork/make_artwork.py           # write the PNGs
    /usr/bin/python3 tools/artwork/make_artwork.py --check   # also build/artwork-check.png

The output is deterministic: the same bytes on every run with the same
Pillow and fonts. --check additionally outlines every control rectangle over
the three page backgrounds, places the control bitmaps where the editor puts
them, and fails when a label of a background lies under a control.

Bitmaps. Multi-state bitmaps stack their states top to bottom, state 0
first; a control shows state = parameter value - minimum (buttons), the
upper half when off and the lower half when on or pressed (lights, touch
areas, file buttons, menu backgrounds). The filter radio group holds its
five cells side by side: the upper row shows every cell off, the lower row
every cell on, and the control copies the selected cell from the lower row.

| id | size     | states x state size | content |
|----|----------|---------------------|---------|
|  1 | 798x310  | 1                   | main page: panels, titles, knob labels, wells |
|  2 | 798x310  | 1                   | bank and preset pages: 5 x 17 file table |
|  3 | 558x40   | 1                   | name panel: wordmark, BANK / PRESET captions |
|  4 | 36x64    | 2 x 36x32           | MIDI learn menu (DIN socket): Off..Clear, lit from Clear All on |
|  5 | 28x2828  | 101 x 28x28         | knob, frame k at k/100 of a 270 degree sweep |
|  6 | 130x52   | 2 x 130x26          | bank name button: closed, open |
|  7 | 152x52   | 2 x 152x26          | preset name button with step arrows: closed, open |
|  8 | 90x28    | 2 rows x 5 x 18x14  | filter type radio LP12 LP24 LP2+ BP12 HP12: off row, on row |
|  9 | 36x64    | 2 x 36x32           | spare key, no icon (loaded, not placed) |
| 10 | 36x96    | 4 x 36x24           | glide mode OFF, HELD, ON, BEND |
| 11 | 36x64    | 2 x 36x32           | spare key, no icon (loaded, not placed) |
| 12 | 10x22    | 2 x 10x11           | light: off, on |
| 13 | 36x64    | 2 x 36x32           | browser cancel (X): back to the sound before browsing |
| 15 | 20x108   | 6 x 20x18           | LFO 1 wave: sine, triangle, saw, square, noise, S&H |
| 16 | 20x108   | 6 x 20x18           | LFO wave, spare for LFO 2 (loaded, not placed) |
| 17 | 20x108   | 6 x 20x18           | LFO wave, spare for LFO 3 (loaded, not placed) |
| 18 | 48x28    | 2 x 48x14           | LFO sync menu well: free rate, tempo synced |
| 22 | 36x64    | 2 x 36x32           | spare key, no icon (loaded, not placed) |
| 23 | 36x64    | 2 x 36x32           | spare key, no icon (loaded, not placed) |
| 25 | 798x310  | 1                   | setup page |
| 27 | 36x64    | 2 x 36x32           | import key (arrow into tray) (loaded, not placed) |
| 28 | 36x64    | 2 x 36x32           | export key (arrow out of tray): normal, pressed |
| 30 | 36x64    | 2 x 36x32           | setup key (gear): off, on |
| 31 | 36x64    | 2 x 36x32           | undo key: normal, pressed |
| 32 | 36x64    | 2 x 36x32           | redo key: normal, pressed |
| 33 | 36x64    | 2 x 36x32           | spare key, no icon (loaded, not placed) |
| 34 | 36x64    | 2 x 36x32           | browser OK (check mark): keep the chosen preset |
| 35 | 36x48    | 2 x 36x24           | "Set Startup Sound" key (folder): normal, pressed |
| 36 | 28x48    | 2 x 28x24           | toggle switch: off, on (drawn in rows 5..19 only) |
| 37 | 36x64    | 2 x 36x32           | spare key, no icon (loaded, not placed) |
| 38 | 86x24    | 2 x 86x12           | browser page title: BANKS, PRESETS |
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

from PIL import Image  # noqa: E402

import backgrounds as bg  # noqa: E402
import controls as ctl  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
OUT_DIR = os.path.join(ROOT, "resources", "bitmaps")
CHECK_PATH = os.path.join(ROOT, "build", "artwork-check.png")


def _page(build):
    return lambda: build().finish()


# id: (width, height, state count, builder)
BITMAPS = {
    1: (798, 310, 1, _page(bg.main_background)),
    2: (798, 310, 1, _page(bg.browser_background)),
    3: (558, 40, 1, _page(bg.name_frame)),
    4: (36, 64, 2, lambda: ctl.key_states(36, 64, ctl.icon_midi)),
    5: (28, 2828, 101, ctl.knob_strip),
    6: (130, 52, 2, lambda: ctl.name_button(130, arrows=False)),
    7: (152, 52, 2, lambda: ctl.name_button(152, arrows=True)),
    8: (90, 28, 2, ctl.filter_radio),
    9: (36, 64, 2, ctl.blank_key),
    10: (36, 96, 4, ctl.glide_mode),
    11: (36, 64, 2, ctl.blank_key),
    12: (10, 22, 2, ctl.light),
    13: (36, 64, 2, lambda: ctl.key_states(36, 64, ctl.icon_cancel)),
    15: (20, 108, 6, ctl.lfo_wave),
    16: (20, 108, 6, ctl.lfo_wave),
    17: (20, 108, 6, ctl.lfo_wave),
    18: (48, 28, 2, ctl.sync_menu),
    22: (36, 64, 2, ctl.blank_key),
    23: (36, 64, 2, ctl.blank_key),
    25: (798, 310, 1, _page(bg.setup_background)),
    27: (36, 64, 2, lambda: ctl.key_states(36, 64, ctl.icon_import)),
    28: (36, 64, 2, lambda: ctl.key_states(36, 64, ctl.icon_export)),
    30: (36, 64, 2, lambda: ctl.key_states(36, 64, ctl.icon_gear)),
    31: (36, 64, 2, lambda: ctl.key_states(36, 64, ctl.icon_undo)),
    32: (36, 64, 2, lambda: ctl.key_states(36, 64, ctl.icon_redo)),
    33: (36, 64, 2, ctl.blank_key),
    34: (36, 64, 2, lambda: ctl.key_states(36, 64, ctl.icon_ok)),
    35: (36, 48, 2, lambda: ctl.key_states(36, 48, ctl.icon_folder, box=(1, 2, 35, 22))),
    36: (28, 48, 2, ctl.toggle_switch),
    37: (36, 64, 2, ctl.blank_key),
    38: (86, 24, 2, ctl.page_title),
}
assert len(BITMAPS) == 31


def build(bitmap_id):
    w, h, states, make = BITMAPS[bitmap_id]
    img = make()
    if img.size != (w, h) or h % states:
        raise SystemExit(f"bitmap {bitmap_id}: {img.size} is not {w} x {h} in {states} states")
    return img


def compact(img):
    """A lossless compact form: opaque pictures lose their opacity channel;
    pictures of at most 256 colours become palette images. Returns the
    picture and the largest channel error a palette would have made."""
    if img.mode == "RGBA" and img.getextrema()[3][0] == 255:
        img = img.convert("RGB")
    quantized = img.quantize(256, method=Image.Quantize.FASTOCTREE if img.mode == "RGBA"
                             else Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    error = _max_error(img, quantized.convert(img.mode))
    return (quantized, error) if error == 0 else (img, error)


def _max_error(a, b):
    from PIL import ImageChops
    return max(high for _, high in ImageChops.difference(a, b).getextrema())


def write_png(img, path):
    img.save(path, format="PNG", optimize=True)


def write_all():
    os.makedirs(OUT_DIR, exist_ok=True)
    total = 0
    for bitmap_id in sorted(BITMAPS):
        path = os.path.join(OUT_DIR, f"bmp{bitmap_id}.png")
        img, error = compact(build(bitmap_id))
        write_png(img, path)
        size = os.path.getsize(path)
        total += size
        w, h = BITMAPS[bitmap_id][:2]
        print(f"bmp{bitmap_id}.png {w}x{h} {img.mode} {size} bytes (palette error {error})")
    print(f"total {total} bytes")


if __name__ == "__main__":
    write_all()
    if "--check" in sys.argv[1:]:
        import check
        sys.exit(check.run(build, CHECK_PATH))
