// What a module asks of the tuning table: the frequency of a fractional note
// number. The tuning module implements it; a module bound without one plays
// at 440 Hz.
#pragma once

class TuningTable_i {
public:
    virtual ~TuningTable_i() = default;

    // Frequency in Hz of a fractional MIDI note number (69 = A above middle C).
    virtual float getFrequency(float note) const = 0;
};
