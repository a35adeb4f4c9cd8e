// The amplitude envelope and the velocity as heard: the times at which an
// attack, a decay and a release cross their levels, the sustain level, and
// the level of a note by its velocity. A note's level over time is read
// against a reference render of the same note with an envelope that holds
// full level, so the tone itself cancels out. Expected times come from the
// envelope's tick arithmetic (control ticks of 8 frames, curved stages of
// 12.5 ms segments); expected levels from the sustain and velocity formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ProductFormulas.h"
#include "ProductParameters.h"
#include "ProductPatches.h"
#include "SoundMeasures.h"

namespace {

constexpr double kRate = 44100.0;
constexpr double kTickRate = kRate / 8.0;
constexpr int kKey = 69;
constexpr double kWindow = 0.001;        // seconds per level reading
constexpr double kTimeSlack = 0.0015;    // seconds: a window and a control tick
constexpr double kTimeShare = 0.01;      // and one percent of the time
constexpr double kLevelSlack = 0.01;     // of full level
constexpr double kShortestStage = 0.001; // seconds, the envelope's minimum time
constexpr double kAttackCurve = 0.71;    // "A c"
constexpr double kDecayCurve = 0.33;     // "D c"
constexpr double kReleaseCurve = 0.33;   // "R c"

struct Envelope {
    int attackMs;
    int decayMs;
    int sustainThousandths;
    int releaseMs;
};

void setEnvelope(HostedProduct& product, const Envelope& e)
{
    product.set(host::kAmpAttack, e.attackMs);
    product.set(host::kAmpDecay, e.decayMs);
    product.set(host::kAmpSustain, e.sustainThousandths);
    product.set(host::kAmpRelease, e.releaseMs);
}

// A note's level relative to the same note with an envelope that holds full level.
sound::LevelTrack relativeLevel(const Envelope& envelope, double hold, double total)
{
    HostedProduct reference(kRate), measured(kRate);
    patch::sines(reference);
    patch::sines(measured);
    setEnvelope(measured, envelope);
    const Stereo full = patch::holdNote(reference, kKey, total, total);
    const Stereo shaped = patch::holdNote(measured, kKey, hold, total);
    return sound::relativeTrack(sound::levelTrack(shaped.left, kRate, kWindow),
                                sound::levelTrack(full.left, kRate, kWindow));
}

struct TimeRow {
    const char* stage;
    Envelope envelope;
    double hold;  // seconds to the note-off
    double level; // the level crossed, as a share of full level
    bool rising;
    double searchFrom; // seconds: the crossing looked for is the first after this
    double expected;   // seconds from the note-on
};

double ticksToSeconds(double ticks)
{
    return ticks / kTickRate;
}

// The attack: from 0 to 1 over int(A x fs / 8) ticks, curve "A c".
double attackTime(double seconds, double level)
{
    const int ticks = formula::stageTicks(seconds, kTickRate);
    return ticksToSeconds(formula::tickOfLevel(formula::curvedStage(0.0, 1.0, ticks, kAttackCurve, kTickRate), level));
}

// The decay, after the shortest attack: from 1 to the sustain level, curve "D c".
double decayTime(double seconds, double sustain, double level)
{
    const int attackTicks = formula::stageTicks(kShortestStage, kTickRate);
    const int ticks = formula::stageTicks(seconds, kTickRate);
    const formula::Stage decay = formula::curvedStage(1.0, sustain, ticks, kDecayCurve, kTickRate);
    return ticksToSeconds(attackTicks + formula::tickOfLevel(decay, level));
}

// The release from the sustain level to 0, curve "R c", from the note-off.
double releaseTime(double noteOff, double seconds, double sustain, double level)
{
    const int ticks = formula::stageTicks(seconds, kTickRate);
    const formula::Stage release = formula::curvedStage(sustain, 0.0, ticks, kReleaseCurve, kTickRate);
    return std::round(noteOff * kRate) / kRate + ticksToSeconds(formula::tickOfLevel(release, level));
}

TEST(ProductEnvelope, StagesCrossTheirLevelsAtTheTimesOfTheirTicks)
{
    const TimeRow rows[] = {
        {"attack 200 ms, to half", {200, 1, 1000, 1}, 1.0, 0.5, true, 0.0, attackTime(0.2, 0.5)},
        {"attack 200 ms, to 90 %", {200, 1, 1000, 1}, 1.0, 0.9, true, 0.0, attackTime(0.2, 0.9)},
        {"attack 50 ms, to 90 %", {50, 1, 1000, 1}, 1.0, 0.9, true, 0.0, attackTime(0.05, 0.9)},
        {"decay 300 ms to 0.25, at half", {1, 300, 250, 1}, 1.0, 0.5, false, 0.002, decayTime(0.3, 0.25, 0.5)},
        {"decay 300 ms to 0.25, at 0.3", {1, 300, 250, 1}, 1.0, 0.3, false, 0.002, decayTime(0.3, 0.25, 0.3)},
        {"release 400 ms, at half", {1, 1, 1000, 400}, 0.3, 0.5, false, 0.29, releaseTime(0.3, 0.4, 1.0, 0.5)},
        {"release 400 ms, at 10 %", {1, 1, 1000, 400}, 0.3, 0.1, false, 0.29, releaseTime(0.3, 0.4, 1.0, 0.1)},
        {"release 400 ms from 0.5", {1, 1, 500, 400}, 0.3, 0.25, false, 0.29, releaseTime(0.3, 0.4, 0.5, 0.25)},
    };
    for (const TimeRow& row : rows) {
        SCOPED_TRACE(row.stage);
        const sound::LevelTrack track = relativeLevel(row.envelope, row.hold, row.hold + 0.5);
        const double measured = sound::crossingTime(track, row.level, row.searchFrom, row.rising);
        EXPECT_NEAR(measured, row.expected, kTimeSlack + kTimeShare * row.expected)
            << "crossed " << row.level << " at " << measured << " s, expected " << row.expected << " s";
    }
}

TEST(ProductEnvelope, SustainHoldsItsLevel)
{
    constexpr int kSustains[] = {750, 500, 250, 100};
    for (int sustain : kSustains) {
        SCOPED_TRACE("S Level " + std::to_string(sustain / 1000.0));
        const sound::LevelTrack track = relativeLevel({1, 50, sustain, 1}, 0.6, 0.6);
        // "S Level" is the held share of full level.
        const double expected = sustain / 1000.0;
        EXPECT_NEAR(sound::meanLevel(track, 0.3, 0.55), expected, kLevelSlack * expected)
            << "expected " << sound::decibels(expected) << " dB";
    }
}

// ---- Velocity ----

struct VelocityRow {
    int velToVolPercent; // "Velocity" host parameter ("Vel->Vol")
    int velocity;
};

constexpr VelocityRow kVelocityRows[] = {{73, 100}, {73, 64}, {73, 1}, {100, 64}, {100, 1}, {0, 1}};

double heldLevel(int velToVol, int velocity)
{
    HostedProduct product(kRate);
    patch::sines(product);
    product.set(host::kVelocity, velToVol);
    const Stereo out = patch::holdNote(product, kKey, 0.3, 0.3, velocity);
    return sound::meanLevel(sound::levelTrack(out.left, kRate, kWindow), 0.1, 0.3);
}

TEST(ProductEnvelope, VelocityScalesTheLevelByTheLinearCurve)
{
    constexpr double kDbSlack = 0.05;
    constexpr int kFullVelocity = 127;
    for (const VelocityRow& row : kVelocityRows) {
        SCOPED_TRACE("Velocity " + std::to_string(row.velToVolPercent) + " %, note velocity " +
                     std::to_string(row.velocity));
        const double ratio =
            heldLevel(row.velToVolPercent, row.velocity) / heldLevel(row.velToVolPercent, kFullVelocity);
        // The default velocity curve is linear (v / 127); the level is 1 - "Vel->Vol" / 2 x (1 - v / 127).
        const double expected = 1.0 - row.velToVolPercent / 200.0 * (1.0 - row.velocity / 127.0);
        EXPECT_NEAR(sound::decibels(ratio), sound::decibels(expected), kDbSlack)
            << "level ratio " << ratio << ", expected " << expected;
    }
}

} // namespace
