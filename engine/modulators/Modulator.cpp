/*
 * Modulator_c's cell plumbing: binding the voice's cells, writing segments through them, scaling
 * the sample rate down to the tick rate, and the quick stop that ramps the value to zero.
 */
#include "engine/modulators/Modulator.h"

namespace {
constexpr float kTickFraction = 0.125f; // one control tick is 8 frames
constexpr double kQuickStopSeconds = 0.01;
constexpr double kDefaultTempo = 120.0;
constexpr int kQuickStopStage = 99;
} // namespace

void Modulator_c::setCells(float* value, float* step, int* count)
{
    if (!value || !step || !count)
        return;
    valueCell = value;
    stepCell = step;
    countCell = count;
    writeCells({0.0f, 0.0f, kNoFurtherSegment});
    bound = true;
}

void Modulator_c::setSampleRate(float fs)
{
    Part_c::setSampleRate(fs * kTickFraction);
}

void Modulator_c::quickStop()
{
    quickStop(kQuickStopSeconds);
}

void Modulator_c::quickStop(double seconds)
{
    if (!bound)
        return;
    stage = kQuickStopStage;
    stageTarget = 0.0f;
    // Rounds to the nearest tick: at a tick rate of 6000, 10 ms gives 60.5, so 60 ticks; before
    // the sample rate is set the count is 0 and lineTo jumps to 0 at once.
    writeCells(lineTo(cellValue(), 0.0f, clampTicks(tickRate() * seconds + 0.5)));
}

double Modulator_c::tempo() const
{
    return synth ? synth->getTempo() : kDefaultTempo;
}

void Modulator_c::writeCells(const ModCells& cells)
{
    *valueCell = cells.value;
    *stepCell = cells.step;
    writeCount(cells.count);
}

void Modulator_c::writeStep(float step, int count)
{
    *stepCell = step;
    writeCount(count);
}
