// The oscillator's quad kernels in the instruction sets they are built for:
// SSE2 in OscKernel.cpp, on every processor; AVX2 in OscQuadsAvx2.cpp,
// compiled for it alone and run only where the processor and the system
// have it. Both give the straight loop's bits (see OscKernel.cpp).
#pragma once

namespace osc {

// A tick's warp as plain values: t = p slopeLow below the breakpoint, else
// p slopeHigh + offsetHigh; the increment in table samples per frame.
struct WarpValues {
    const float* table;
    float amp;
    double inc, breakpoint, slopeLow, slopeHigh, offsetHigh;
};

// Frames 0..n4-1 (a multiple of 4) from the wrapped start p0, each frame
// choosing its line of the warp and its wrap, once above 1024 (OneWrap);
// returns the phase of frame n4 as the straight loop has it.
using QuadsKernel = double (*)(double p0, const WarpValues& w, float* out, int n4);
// The increments up to which the wrapping kernels run: from a wrapped phase
// eight frames on lie below 2048, so each frame's phase is the one eight
// frames before plus 8 inc, wrapped once. Only AVX2 has them: with SSE2 each
// frame's choice of line and wrap costs more than splitting the span into
// stretches on one line.
constexpr double kMaxWrappingInc = 128.0;
// A warp as the wrapping kernels take it, its doubles each four times over
// (a register's lanes): a span kept over pieces makes them once, and its
// pieces only read them. The kernels' loop reads each lane from memory where
// it uses it, the same instructions per frame as from a register and none
// to load it on entry, which every piece pays: each of a step's two fours
// reads its own copy, which the compiler cannot take for one value, and the
// step's store may write any of them for all it knows, so it keeps every
// read within the loop.
struct WrappingLanes {
    const float* table;
    float amp;
    double inc;
    struct Four {
        double breakpoint[4], slopeLow[4], slopeHigh[4], offsetHigh[4];
        double step8[4]; // 8 inc, as 4 inc + 4 inc
    } fours[2];
    double firstFour[4]; // {0, 1, 2, 3} inc: the first four frames' distance from the start
    double step4[4];     // 4 inc
    float ampEight[8];   // amp in every lane of a float register
    int indexMask[8];    // table size - 1 (the bits of a table index), as many times
};
// Frames 0..n4-1 (a multiple of 4, at least 8) of a long span from the
// wrapped start p0 (at most 1024), each frame choosing its line of the warp
// and wrapping wherever its phase passes 1024 (inc at most kMaxWrappingInc);
// returns the phase of frame n4 as the straight loop has it. The count
// comes before the output, where the common piece has them in registers.
using WrappingKernel = double (*)(double p0, const WrappingLanes& lanes, int n4, float* out);
// Frames 0..n4-1 (a multiple of 4) reading at p0 + k inc on one line of the
// warp: t = p slope (+ offset, Offset).
using LineKernel = void (*)(double p0, double inc, double slope, double offset, const WarpValues& w, float* out,
                            int n4);

constexpr int kMaxCopies = 5;

// The detuned copies of a tick: each copy's table, increment and wrapped
// start phase, and, for copies that each stay on one line of the warp, the
// line: t = p slope + offset.
struct CopyValues {
    int count;
    const float* table[kMaxCopies];
    double inc[kMaxCopies], start[kMaxCopies], slope[kMaxCopies], offset[kMaxCopies];
};
// A whole tick of copies side by side, added into out[0..7] in copy order;
// phases[j]: copy j's phase after the tick.
using CopiesKernel = void (*)(double* phases, const CopyValues& copies, const WarpValues& w, float* out);

struct QuadKernels {
    QuadsKernel quads[2][2];           // [OneWrap][Warped]
    WrappingKernel wrapping[2];        // a long span that wraps as often as it needs: [Warped] (or null)
    QuadsKernel wrappingOnce[2];       // the same for a span of its own, its lanes made by the kernel
    LineKernel line[2];                // [Offset]
    CopiesKernel copiesOnLines;        // each copy on its line
    CopiesKernel copiesChoosing[2][2]; // each frame choosing: [OneWrap][Warped]
};

namespace avx2 {
// The AVX2 kernels (OscQuadsAvx2.cpp); call them only where AVX2 runs.
const QuadKernels& quadKernels();
} // namespace avx2

} // namespace osc
