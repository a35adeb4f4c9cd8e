// Start here: modulators (envelopes, glide, LFOs) are control-rate sources.
// One control tick is 8 audio frames. A modulator never runs per tick: it
// hands the voice a straight segment through three cells that the voice owns
// (ModCells: the value, the step added per tick, the ticks left), and the
// voice adds the step every tick and counts down. When the count falls below
// 1 the voice calls the modulator's process(), which writes the next segment.
//
//   ModCells.h      the cells, the "no further segment" count, tick arithmetic
//   NoteLength.h    tempo-synchronised lengths shared by the glide and the LFOs
//   Curve.h         curved stages as up to 32 straight segments
//   LfoShape.h      LFO breakpoint tables, segment timing and the gain envelope
//   Modulator.h     Modulator_c: cells, quick stop        (module base)
//   Envelope.h      Envelope_c: segment table, shaping    (envelope base)
//   EnvADSFR.h      EnvADSFR_c: attack, decay, sustain/fade, release
//   RampGlide.h     RampGlide_c: glide between notes
//   LFOSimp.h       LFOSimp_c: free-running LFO (also inside the chorus)
//   LFO.h           LFO_c: voice LFO with delay/attack/decay gain and phase
#pragma once

// A count that the voice never reaches: no further segment follows.
constexpr int kNoFurtherSegment = 2147482623;

// The three voice-owned values of one modulator.
struct ModCells {
    float value = 0.0f;            // current output
    float step = 0.0f;             // added to value every tick
    int count = kNoFurtherSegment; // ticks left in the segment
};

// A tick count from a product of seconds and ticks per second: truncated
// toward zero; 0 for NaN or anything not above 0; never above
// kNoFurtherSegment, so no count overflows 32 bits.
int clampTicks(double ticks);

// The straight segment from `from` to `to` over `ticks` ticks. With no ticks
// (times or the sample rate not known yet) the value goes straight to the
// target and holds for one tick rather than stepping by a huge amount.
ModCells lineTo(float from, float to, int ticks);
