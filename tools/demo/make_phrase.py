#!/usr/bin/env python3
"""Writes the demo phrase as a Standard MIDI File (format 0, 480 ticks per
quarter, 100 bpm): four bars of chords on channel 1 over a bass line on
channel 2, a filter sweep and a modulation-wheel sweep on controllers of the
plug-in's default map, and a pitch bend up and back on the last chord.

    tools/demo/make_phrase.py [out.mid]      (default: tools/demo/phrase.mid)
"""
import os
import struct
import sys

PPQ = 480
BAR = 4 * PPQ
TEMPO_US = 600000  # 100 bpm

CHORDS = [(57, 60, 64), (53, 57, 60), (55, 60, 64), (55, 59, 62)]  # Am F C G
BASS = [(45, 57), (41, 53), (48, 60), (43, 55)]                    # root, octave

# Controllers of the default map (channel 1): the sound at the start.
SETUP = [
    (12, 34),   # Main Volume, about -8 dB: five voices stay below full scale
    (80, 60),   # Filter Cutoff
    (81, 40),   # Filter Resonance
    (74, 90),   # Filter Env-Depth
    (89, 70),   # Amp-Env Decay
    (90, 100),  # Amp-Env Sustain
    (103, 45),  # Amp-Env Release
    (117, 90),  # Chorus Wet
]


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def events():
    ev = [(0, bytes([0xB0, c, v])) for c, v in SETUP]
    for bar, (chord, (root, octave)) in enumerate(zip(CHORDS, BASS)):
        start = bar * BAR
        for key in chord:
            ev.append((start, bytes([0x90, key, 80])))
            ev.append((start + BAR - 30, bytes([0x80, key, 0])))
        for step in range(8):  # eighth notes, root and octave
            key = root if step % 2 == 0 else octave
            t = start + step * PPQ // 2
            ev.append((t, bytes([0x91, key, 100 if step % 4 == 0 else 84])))
            ev.append((t + PPQ // 2 - 40, bytes([0x81, key, 0])))
    for i in range(33):  # filter opens over the first two bars
        ev.append((i * 2 * BAR // 32, bytes([0xB0, 80, 60 + i * 2])))
    for i in range(17):  # the wheel rises in bar 3, falls in bar 4
        ev.append((2 * BAR + i * BAR // 16, bytes([0xB0, 1, min(127, i * 8)])))
        ev.append((3 * BAR + i * BAR // 16, bytes([0xB0, 1, max(0, 127 - i * 8)])))
    for i in range(17):  # a whole tone up over half a bar, then back
        up = 8192 + i * 4095 // 16
        down = 12287 - i * 4095 // 16
        for t, value in ((3 * BAR + i * PPQ // 8, up), (3 * BAR + 2 * PPQ + i * PPQ // 8, down)):
            ev.append((t, bytes([0xE0, value & 0x7F, value >> 7])))
    ev.sort(key=lambda e: e[0])
    return ev


def track():
    data = bytearray(b"\x00\xFF\x51\x03" + TEMPO_US.to_bytes(3, "big"))
    data += b"\x00\xFF\x58\x04\x04\x02\x18\x08"  # 4/4
    now = 0
    for t, message in events():
        data += vlq(t - now) + message
        now = t
    data += vlq(PPQ) + b"\xFF\x2F\x00"
    return bytes(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "phrase.mid")
    body = track()
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ))
        f.write(b"MTrk" + struct.pack(">I", len(body)) + body)
    print(path)


if __name__ == "__main__":
    main()
