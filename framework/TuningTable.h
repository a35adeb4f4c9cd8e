// What a module asks of the tuning table: the frequency of a fractional note
// number. The tuning module implements it; a module bound without one plays
// at 440 Hz.
#pragma once

#include <cmath>

class TuningTable_i {
public:
    virtual ~TuningTable_i() = default;

    // Frequency in Hz of a fractional MIDI note number (69 = A above middle C).
    virtual float getFrequency(float note) const = 0;
};

// Twelve-tone equal temperament, A above middle C at 440 Hz: the tuning of a
// voice that was given no table.
class EqualTemperament final : public TuningTable_i {
public:
    float getFrequency(float note) const override
    {
        return static_cast<float>(440.0 * std::exp2((static_cast<double>(note) - 69.0) / 12.0));
    }
};
