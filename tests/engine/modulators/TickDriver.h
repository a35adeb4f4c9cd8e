// Drives a modulator tick by tick as the voice does: the test owns the three
// cells; every tick adds the step to the value and counts down, and a count
// below 1 calls the modulator's process().
#pragma once

#include "engine/modulators/Modulator.h"

#include <functional>
#include <vector>

namespace modtest {

class TickDriver {
public:
    explicit TickDriver(Modulator_c& modulator) : m(modulator) { m.setCells(cells); }

    // One tick; returns the value the voice uses in it (before process()
    // writes the next segment).
    float tick()
    {
        cells.value += cells.step;
        const float used = cells.value;
        ++ticks;
        if (--cells.count < 1) {
            ++processCalls;
            m.process();
        }
        return used;
    }

    // Ticks until `done` holds after a tick; the ticks taken, or -1 when it
    // did not happen within `limit` ticks.
    int ticksUntil(const std::function<bool()>& done, int limit)
    {
        for (int n = 1; n <= limit; ++n) {
            tick();
            if (done())
                return n;
        }
        return -1;
    }

    // The values used in the next `n` ticks.
    std::vector<float> run(int n)
    {
        std::vector<float> values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values.push_back(tick());
        return values;
    }

    ModCells cells;
    long long ticks = 0;
    int processCalls = 0;

private:
    Modulator_c& m;
};

// The value of each tick held for 8 frames: a control signal at audio rate
// for the measurement helpers.
inline std::vector<float> toFrames(const std::vector<float>& tickValues)
{
    std::vector<float> frames;
    frames.reserve(tickValues.size() * 8);
    for (float v : tickValues)
        frames.insert(frames.end(), 8, v);
    return frames;
}

} // namespace modtest
