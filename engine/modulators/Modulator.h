// The modulator base: a control-rate module that feeds the voice's three
// cells (see ModCells.h). Its sample rate is the tick rate fs/8, so every
// time it handles counts control ticks.
#pragma once

#include "engine/modulators/ModCells.h"
#include "framework/Part.h"

class Modulator_c : public Part_c {
public:
    using Part_c::update;

    // Binds the voice's cells; refused unless all three are given. Writes
    // value 0, step 0 and "no further segment".
    virtual void setCells(float* value, float* step, int* count);
    void setCells(ModCells& cells) { setCells(&cells.value, &cells.step, &cells.count); }
    // The voice's bound below its countdowns, which every count written
    // lowers (null: the modulator's own, which nothing reads).
    void setCountFloor(int* floor) { countFloor = floor != nullptr ? floor : &ownCountFloor; }
    // The voice calls it when the count of the current segment fell below 1.
    virtual void process() {}

    // The module base gets fs / 8.
    void setSampleRate(float fs) override;
    // The group's per-block update slot of a modulator is its quick stop: a
    // voice whose slot is choked broadcasts it to its modules.
    void update() override { quickStop(); }
    // Falls from the current value to 0 in 10 ms.
    void quickStop();
    // Falls from the current value to 0 in `seconds` (at least one tick).
    void quickStop(double seconds);

    bool isBound() const { return bound; }
    bool isFinished() const { return finished; }
    int getStage() const { return stage; }

protected:
    // Control ticks per second; 0 before the sample rate is set.
    double tickRate() const { return sampleRate > 0.0f ? sampleRate : 0.0; }
    double tempo() const;
    float cellValue() const { return *valueCell; }
    void writeCells(const ModCells& cells);
    void writeStep(float step, int count);
    // The count cell, and the voice's bound below it.
    void writeCount(int count)
    {
        *countCell = count;
        if (count < *countFloor)
            *countFloor = count;
    }

    float* valueCell = nullptr;
    float* stepCell = nullptr;
    int* countCell = nullptr;
    int ownCountFloor = 0;
    int* countFloor = &ownCountFloor;
    bool finished = true;
    float pitchTimeFactor = 1.0f;
    float velocityTimeFactor = 1.0f;
    int stage = 0;
    float stageTarget = 0.0f;
    bool bound = false;
};
