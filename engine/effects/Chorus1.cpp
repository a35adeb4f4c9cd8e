/*
 * Runs the chorus: its parameter rows and those of three inner LFOs, readiness, parameter updates
 * and block processing. update turns row 0 into the delays, gains and mode that process reads.
 * process gathers the bus pointers and picks a kernel for mono or stereo input and two or four
 * heads. It then steps the LFOs once per 8-frame control step into a value table and runs the
 * kernel on the block whole or in 64-frame chunks. The LFOs and stepLfos share the cells array,
 * and the ready flag set by checkReady gates start, update and process.
 */
#include "engine/effects/Chorus1.h"

#include "engine/modulators/NoteLength.h"
#include "engine/voice/InBuffer2.h"
#include "framework/ParaRows.h"
#include "framework/ParaSet.h"

#include <algorithm>

#include <xmmintrin.h>

namespace {

// Rows follow the Para enum, which indexes them; the assert below checks only their count, not
// their order.
const ParaRow kRows[] = {
    numericRow("Version", "", 0.0f, 200, 9900, 2, 200),
    onOffRow("OffOn", 1),
    numericRow("Chorus Time", "ms", 4.0f, 1, 600, 2, 200),
    numericRow("Chorus TimeSpread", "%", 0.0f, 0, 90, 2, 30),
    numericRow("Chorus Speed", "Hz", 4.0f, 20, 4000, 3, 500),
    numericRow("Chorus SpeedSpread", "%", 0.0f, 0, 90, 2, 30),
    numericRow("Chorus Wet", "%", 0.0f, 0, 100, 2, 60),
    numericRow("Chorus Mode", "", 0.0f, 0, 1, 0, 0),
    onOffRow("Invert Signal", 0),
    numericRow("Chorus Dry", "%", 0.0f, 0, 100, 2, 100),
    numericRow("Chorus Stereo", "%", 0.0f, 0, 100, 2, 100),
    numericRow("Chorus Pan", "%", 0.0f, -100, 100, 2, 0),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == Chorus1_c::kParaCount, "one row per chorus parameter");

constexpr int kFourHeads = 1;

} // namespace

Chorus1_c::Chorus1_c()
{
    // stepLfos reads and advances these cells directly, and an LFO refills its own cells at each
    // segment end.
    for (int k = 0; k < kLfoCount; ++k)
        lfos[k].setCells(cells[k]);
}

void Chorus1_c::bind(ModuleHost_i* host, const TuningTable_i* tuning)
{
    VariatorInst_c::bind(host, tuning);
    for (LFOSimp_c& lfo : lfos)
        lfo.bind(host, tuning);
}

void Chorus1_c::setSampleRate(float fs)
{
    // At 8000 Hz, say, the line, the LFOs and the base class all get 11025.
    const float rate = fs > kMinRate ? fs : kMinRate;
    // allocate drops the old buffer first, so after a failure the line is empty and the rate
    // reaches nothing else.
    if (!line.allocate(rate)) {
        ready = false; // never run without a line
        return;
    }
    resetSelf();
    for (LFOSimp_c& lfo : lfos)
        lfo.setSampleRate(rate);
    VariatorInst_c::setSampleRate(rate);
}

void Chorus1_c::start()
{
    VariatorInst_c::start();
    if (!ready)
        return;
    // A negative instance is treated as instance 0 for the LFOs.
    const int lfoInstance = std::max(instance, 0);
    for (LFOSimp_c& lfo : lfos) {
        lfo.setFromText(lfoInstance, LFOSimp_c::kWaveform, "Triang");
        lfo.noteEvent(lfoInstance, Note_c(60, 100), false, false);
    }
}

void Chorus1_c::defineParas(ParaSet_c*& classSet, int sets)
{
    if (createParas(classSet, sets, kParaCount))
        defineParaRows(*paras, kRows, kParaCount);
    for (int k = 0; k < kLfoCount; ++k)
        lfos[k].defineParas(lfoSets[k], sets);
}

void Chorus1_c::resetSelf()
{
    line.reset();
}

void Chorus1_c::checkReady()
{
    VariatorInst_c::checkReady();
    // 22050 Hz is ready; exactly 22000 Hz is not.
    ready = sampleRate > kMinReadyRate && line.isReady();
}

void Chorus1_c::setLfoRates(const Parameter_c* row)
{
    // "Frequency" in hundredths of a hertz: v, (1 - s) v and (1 + s) v, and
    // no tempo choice.
    const float v = row[kSpeed].getFloat();
    const float s = row[kSpeedSpread].getFloat();
    // The casts truncate: v = 4 and s = 0.5 give 400, 200 and 600 hundredths.
    const int hundredths[kLfoCount] = {static_cast<int>(v * 100.0f), static_cast<int>((1.0f - s) * v * 100.0f),
                                       static_cast<int>((1.0f + s) * v * 100.0f)};
    for (int k = 0; k < kLfoCount; ++k) {
        ParaSet_c* set = lfos[k].getParaSet();
        if (set == nullptr)
            continue;
        const int lfoInstance = std::max(lfos[k].getInstance(), 0);
        set->setValue(lfoInstance, LFOSimp_c::kFrequency, hundredths[k]);
        set->setValue(lfoInstance, LFOSimp_c::kNoteValue, kNoteLengthOff);
    }
}

void Chorus1_c::update(int code, int /*set*/, int para)
{
    // Until ready is set, updates are dropped, so delays, gains and mode keep their last values.
    if (code == kUpdateRefresh || paras == nullptr || !ready)
        return;
    const Parameter_c* row = paras->getParas(0);
    if (row == nullptr)
        return;
    // A para of -1 is handled like a change to the speed rows.
    if (para == kSpeed || para == kSpeedSpread || para == -1)
        setLfoRates(row);
    const int newMode = row[kMode].getValue();
    // Heads 3 and 4 start from head 1 whenever four-head mode may begin,
    // also when a program load changes the mode without naming it.
    if (para == kMode || code == kUpdateProgram || (newMode == kFourHeads && chorusMode != kFourHeads))
        line.alignExtraHeads();
    // Delays and gains are recomputed on every accepted update, whichever para changed, from the
    // current sample rate and line length.
    delays = chorusDelays(row[kTime].getFloat(), row[kTimeSpread].getFloat(), sampleRate, line.maxDelay());
    gains = chorusGains(row[kWet].getFloat(), row[kInvert].isOn(), row[kStereo].getFloat(), row[kDry].getFloat(),
                        row[kPan].getFloat());
    // Stored last: the test above needs the previous mode.
    chorusMode = newMode;
}

void Chorus1_c::stepLfos(float (*values)[kLfoCount], int steps)
{
    // In two-head mode only LFO 1 is stepped.
    const int running = chorusMode == kFourHeads ? kLfoCount : 1;
    // The vector path is taken only when all three run and none reaches a segment end.
    if (running == kLfoCount && segmentsOutlast(steps))
        stepWithinSegments(values, steps);
    else
        stepEach(values, steps, running);
}

bool Chorus1_c::segmentsOutlast(int steps) const
{
    // Strict: stepEach ends a segment when count falls below 1, so count 8 over 8 steps ends one
    // on the last step.
    return cells[0].count > steps && cells[1].count > steps && cells[2].count > steps;
}

void Chorus1_c::stepWithinSegments(float (*values)[kLfoCount], int steps)
{
    static_assert(kLfoCount == 3, "one LFO per lane of a vector, the fourth lane unused");
    // Lane k is LFO k: the additions of stepEach, side by side.
    __m128 value = _mm_setr_ps(cells[0].value, cells[1].value, cells[2].value, 0.0f);
    const __m128 step = _mm_setr_ps(cells[0].step, cells[1].step, cells[2].step, 0.0f);
    for (int t = 0; t < steps; ++t) {
        value = _mm_add_ps(value, step);
        // Lanes 0 and 1 go to values[t][0] and values[t][1], lane 2 to values[t][2]; lane 3 is
        // never stored, so the three-float rows are not overrun.
        _mm_storel_pi(reinterpret_cast<__m64*>(values[t]), value);
        _mm_store_ss(values[t] + 2, _mm_movehl_ps(value, value));
    }
    float last[4];
    _mm_storeu_ps(last, value);
    // Written out: a loop of three kept its counter and pointers in registers.
    cells[0].value = last[0];
    cells[1].value = last[1];
    cells[2].value = last[2];
    // Each count stays at least 1, as segmentsOutlast required.
    cells[0].count -= steps;
    cells[1].count -= steps;
    cells[2].count -= steps;
}

// Out of line: the side-by-side path then needs no stack frame.
[[gnu::noinline]] void Chorus1_c::stepEach(float (*values)[kLfoCount], int steps, int running)
{
    // Each LFO writes only its own cells: stepping one LFO through all the
    // steps before the next is stepping them side by side, and its cells
    // stay in registers between its segment ends. The LFOs that do not run
    // write no values: the two-head kernel reads only the first.
    for (int k = 0; k < running; ++k) {
        ModCells& c = cells[k];
        float value = c.value;
        float step = c.step;
        int count = c.count;
        for (int t = 0; t < steps; ++t) {
            value += step;
            // The running state is written back before process so the LFO continues from it;
            // afterwards the new segment's value, step and count are reloaded, and that value is
            // the one stored for step t.
            if (--count < 1) {
                c.value = value;
                c.count = count;
                lfos[k].process();
                value = c.value;
                step = c.step;
                count = c.count;
            }
            values[t][k] = value;
        }
        c.value = value;
        c.count = count;
    }
}

ChorusKernel Chorus1_c::kernelFor(bool stereo, bool fourHeads)
{
    const FilterInstructionSet set = filterInstructionSet();
    // A null run, as chorusKernel returns for a set that cannot run, is asked for again on the
    // next block.
    if (kernel.run == nullptr || kernel.set != set || kernel.stereo != stereo || kernel.fourHeads != fourHeads)
        kernel = {chorusKernel(stereo, fourHeads, set), set, stereo, fourHeads};
    return kernel.run;
}

bool Chorus1_c::gatherIo(ChorusIo& io, bool& stereo)
{
    if (input == nullptr || output == nullptr)
        return false;
    float* left = nullptr;
    float* right = nullptr;
    stereo = input->getContent() == InBuffer2_c::Content::stereo;
    const bool haveInput = stereo ? input->getStereoRead(left, right) : input->getMonoRead(left, true);
    if (!haveInput || !output->getStereoWrite(io.outL, io.outR))
        return false;
    io.inL = left;
    io.inR = stereo ? right : nullptr;
    return true;
}

int Chorus1_c::boundFrames(int frames) const
{
    // Frames are limited to the room left after each bus's position; a negative request becomes 0.
    const int room = std::min(input->getFrames() - input->getPosition(), output->getFrames() - output->getPosition());
    return std::clamp(frames, 0, room);
}

bool Chorus1_c::process(int frames)
{
    RenderingScope scope(*this);
    ChorusIo io;
    bool stereo = false;
    if (paras == nullptr || !ready || !line.isReady() || !gatherIo(io, stereo))
        return false;
    const ChorusKernel run = kernelFor(stereo, chorusMode == kFourHeads);
    const int n = boundFrames(frames);
    // A block of one chunk (the plug-in's every piece) is that chunk as it
    // is, when the follower counts from the block's start as its chunk would.
    if (n > 0 && n <= kChunkFrames && (follower == nullptr || follower->base == 0)) {
        float lfoValues[kChunkSteps][kLfoCount];
        // Steps round up: 20 frames take (20 + 7) / 8 = 3 steps, and at most 64 frames need at
        // most 8, the table's size.
        stepLfos(lfoValues, (n + kTickFrames - 1) / kTickFrames);
        io.follower = follower;
        run(line, gains, delays, lfoValues, io, n);
    } else {
        // An n of 0 also lands here: no chunk runs, but the output is still committed.
        runChunks(run, io, n);
    }
    output->commitStereo();
    return true;
}

void Chorus1_c::runChunks(ChorusKernel run, const ChorusIo& io, int n)
{
    float lfoValues[kChunkSteps][kLfoCount];
    // A copy, so each chunk's base can be set without writing through the const pointer.
    ChorusFollower chunkFollower = follower != nullptr ? *follower : ChorusFollower{};
    for (int at = 0; at < n; at += kChunkFrames) {
        // With n = 150 the chunks are 64, 64 and 22 frames, the last taking 3 control steps.
        const int count = std::min(n - at, kChunkFrames);
        stepLfos(lfoValues, (count + kTickFrames - 1) / kTickFrames);
        chunkFollower.base = at;
        // Each piece's pointers start at its chunk; mono input keeps inR null.
        const ChorusIo piece{io.inL + at, io.inR ? io.inR + at : nullptr, io.outL + at, io.outR + at,
                             follower != nullptr ? &chunkFollower : nullptr};
        run(line, gains, delays, lfoValues, piece, count);
    }
}
