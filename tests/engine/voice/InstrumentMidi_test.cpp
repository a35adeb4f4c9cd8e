/*
 * Tests how the instrument turns MIDI bytes into controller values, notes, host commands and
 * settings, using a fake host that records everything it is sent. The fixture wires one instrument
 * to the host. Its send helper moves the test clock 10 ticks forward before each message, so every
 * message gets a later time. Later tests check that controller smoothing steps toward its targets
 * by a fixed formula and that the shared LFO phases advance or follow the song position. The last
 * test runs two instruments side by side: one exposes whether its held paths ran, the other is
 * forced onto the plain path. Their smoothed values and LFO phases must agree bit for bit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "FakeInstrumentHost.h"
#include "engine/voice/Instrument.h"

using voicetest::FakeInstrumentHost;
using voicetest::TestClock;

namespace {

// Sample rate of every instrument here; the smoothing coefficient below is 1400 / kFs, about
// 0.0317.
constexpr float kFs = 44100.0f;
constexpr int kHeld = VoiceTable_c::kHeld;

class InstrumentMidi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts from the same clock value.
        TestClock::now = 1000;
        inst.setup(&host, 0, 16);
        inst.setSampleRate(kFs);
        host.addInstrument(&inst);
    }
    void send(int status, int d1, int d2)
    {
        TestClock::now += 10;
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(d1),
                                       static_cast<std::uint8_t>(d2)};
        inst.doMidi(bytes, true);
    }
    void makeMono()
    {
        // Mono mode is tested with a single voice.
        inst.setMono(true);
        inst.setVoiceCount(1);
    }
    // Keys of the slots in state 1.
    std::vector<int> heldKeys() const
    {
        std::vector<int> keys;
        for (int i = 0; i < host.table.getSlotCount(); ++i) {
            if (host.table.getSlot(i).state == kHeld)
                keys.push_back(host.table.getSlot(i).key);
        }
        return keys;
    }

    FakeInstrumentHost host;
    Instrument_c inst{2};
};

} // namespace

TEST_F(InstrumentMidi, PitchBendSpansMinusOneToOne)
{
    struct Case {
        int value;
        float bend;
    };
    const Case cases[] = {{0, -1.0f}, {4096, -0.5f}, {8192, 0.0f}, {16383, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The 14-bit bend value is split into its low seven bits and the high bits, in MIDI
        // data-byte order.
        send(0xE0, c.value & 0x7F, c.value >> 7);
        // Traced: 4096 gives (4096 − 8192) / 8192 = −0.5, and the top value 16383 gives exactly 1.
        EXPECT_FLOAT_EQ(inst.controls().bend, c.bend);
    }
}

TEST_F(InstrumentMidi, ControllersSetTheirSources)
{
    host.systemSettings[InstrumentHost_i::kSysMwSource] = 5; // controller 16
    host.systemSettings[InstrumentHost_i::kSysAtSource] = 8; // controller 19
    // These controllers span different ranges: mod wheel, breath and foot run 0 to 1, volume maps
    // 0 to −1, pan 64 maps to 0, and controller 16 at 127 reaches both general[0] and assign1.
    send(0xB0, 1, 127);
    send(0xB0, 2, 127);
    send(0xB0, 4, 0);
    send(0xB0, 7, 0);
    send(0xB0, 10, 64);
    send(0xB0, 11, 127);
    send(0xB0, 16, 127);
    send(0xB0, 19, 0);
    const Instrument_c::Controls& c = inst.controls();
    EXPECT_FLOAT_EQ(c.modWheel, 1.0f);
    EXPECT_FLOAT_EQ(c.breath, 1.0f);
    EXPECT_FLOAT_EQ(c.foot, 0.0f);
    EXPECT_FLOAT_EQ(c.volume, -1.0f);
    EXPECT_FLOAT_EQ(c.currentVolume, -1.0f); // volume-follow is on after setup
    EXPECT_EQ(c.pan, 0.0f);
    EXPECT_FLOAT_EQ(c.expression, 1.0f);
    EXPECT_FLOAT_EQ(c.general[0], 1.0f);
    // At 0, general[3] reads −1 while assign2, fed by the same controller, reads 0.
    EXPECT_FLOAT_EQ(c.general[3], -1.0f);
    EXPECT_FLOAT_EQ(c.assign1, 1.0f);
    EXPECT_FLOAT_EQ(c.assign2, 0.0f);
    // Instrument 0 hands controllers 1..122 to the plug-in's intake.
    EXPECT_EQ(host.controllers.size(), 8u);
    ASSERT_FALSE(host.commands.empty());
    // The first command sent to the host is the mod wheel, carrying the raw value 127.
    EXPECT_EQ(host.commands[0].code, InstrumentHost_i::kCmdModWheel);
    EXPECT_EQ(host.commands[0].b, 127);

    // After the reset, the mod wheel and assign1 return to 0 and expression returns to 1.
    send(0xB0, 121, 0); // reset controllers
    EXPECT_EQ(inst.controls().modWheel, 0.0f);
    EXPECT_EQ(inst.controls().expression, 1.0f);
    EXPECT_EQ(inst.controls().assign1, 0.0f);
}

TEST_F(InstrumentMidi, RpnZeroDataEntrySetsTheBendRange)
{
    send(0xB0, 101, 0);
    // Only RPN 101 is set, so the pair is incomplete and the data entry changes nothing.
    send(0xB0, 6, 7); // pair incomplete: ignored
    EXPECT_TRUE(host.settings.empty());
    send(0xB0, 100, 0);
    send(0xB0, 6, 7);
    // One data entry of 7 sends two settings: the upward bend range of 7 and a downward value of
    // −1.
    ASSERT_EQ(host.settings.size(), 2u);
    EXPECT_EQ(host.settings[0].para, InstrumentHost_i::kInsBendUp);
    EXPECT_EQ(host.settings[0].value, 7);
    EXPECT_EQ(host.settings[1].para, InstrumentHost_i::kInsBendDown);
    EXPECT_EQ(host.settings[1].value, -1);
    // Another RPN number does nothing.
    send(0xB0, 101, 0);
    send(0xB0, 100, 1);
    send(0xB0, 6, 9);
    EXPECT_EQ(host.settings.size(), 2u);
}

TEST_F(InstrumentMidi, ProgramAndBankChangesNeedTheSetting)
{
    // Without the setting, neither the program change nor the bank select (controller 32) reaches
    // the host.
    send(0xC0, 5, 0);
    send(0xB0, 32, 3);
    EXPECT_TRUE(host.commands.empty());
    host.systemSettings[InstrumentHost_i::kSysAcceptProgramChange] = 1;
    send(0xC0, 5, 0);
    send(0xB0, 32, 3);
    ASSERT_EQ(host.commands.size(), 2u);
    EXPECT_EQ(host.commands[0].code, InstrumentHost_i::kCmdProgramChange);
    EXPECT_EQ(host.commands[0].b, 5);
    EXPECT_EQ(host.commands[1].code, InstrumentHost_i::kCmdBankSelect);
    EXPECT_EQ(host.commands[1].b, 3);
}

TEST_F(InstrumentMidi, SystemMessagesAndModeControllers)
{
    // Status 0xFF is passed on to the host as a system message.
    send(0xFF, 0, 0);
    ASSERT_EQ(host.systemMessages.size(), 1u);
    send(0x90, 60, 100);
    // Controller 123 calls the host's all-notes-off and leaves no slot holding a key.
    send(0xB0, 123, 0);
    EXPECT_GE(host.allNotesOffCalls, 1);
    EXPECT_TRUE(heldKeys().empty());
    EXPECT_GT(host.midiSignals, 0);
}

TEST_F(InstrumentMidi, VelocityZeroIsANoteOffAndRejectedNotesPlayNothing)
{
    send(0x90, 60, 100);
    // A note-on with velocity 0 releases the key.
    send(0x90, 60, 0);
    EXPECT_TRUE(heldKeys().empty());
    // The host rejects keys below 50, so key 40 starts no note and noteOns stays at one.
    host.lowestKey = 50;
    send(0x90, 40, 100);
    EXPECT_EQ(host.noteOns.size(), 1u);
}

TEST_F(InstrumentMidi, EveryMidiKeyPlaysAsItselfAndOthersAreFoldedByOctaves)
{
    struct Case {
        int key;
        int played;
    };
    // Keys 0 to 127 play unchanged. 130 drops an octave to 118, and −3 rises an octave to 9.
    const Case cases[] = {{125, 125}, {120, 120}, {127, 127}, {130, 118}, {-3, 9}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // noteOn is called directly, bypassing the 7-bit MIDI bytes, so keys outside 0–127 can
        // reach it.
        inst.noteOn(NoteC_c(c.key, 100, 0));
        EXPECT_EQ(host.noteOns.back().note.key, c.played);
        inst.noteOff(NoteC_c(c.key, 0, 0));
        EXPECT_TRUE(heldKeys().empty());
    }
}

TEST_F(InstrumentMidi, TheSustainPedalHoldsNoteOffsUntilReleased)
{
    // A pedal value of 32 holds the notes and 31 releases them, so the threshold lies between 31
    // and 32.
    send(0xB0, 64, 32);
    send(0x90, 60, 100);
    send(0x90, 125, 100);
    send(0x80, 60, 0);
    send(0x80, 125, 0);
    EXPECT_EQ(heldKeys(), (std::vector<int>{60, 125}));
    // Both note-offs are held back while the pedal is down.
    EXPECT_EQ(inst.getDeferredCount(), 2);
    send(0xB0, 64, 31);
    EXPECT_TRUE(heldKeys().empty());
    EXPECT_EQ(inst.getDeferredCount(), 0);
    // Another channel's pedal does not hold these.
    send(0xB1, 64, 127);
    send(0x90, 62, 100);
    send(0x80, 62, 0);
    EXPECT_TRUE(heldKeys().empty());
}

TEST_F(InstrumentMidi, PolyPressureReachesOnlyTheVoiceOfItsKey)
{
    // Each voice's pressure stays at −1, its value before any pressure arrives.
    send(0xA0, 60, 64); // no voice plays 60: nothing happens
    for (int i = 0; i < FakeInstrumentHost::kSlots; ++i)
        EXPECT_EQ(host.voice(i).pressure, -1.0f);
    send(0x90, 60, 100);
    send(0x90, 64, 100);
    // Poly pressure of 127 on key 64 gives 1.0 to voice 1, which plays 64, and leaves voice 0
    // alone.
    send(0xA0, 64, 127);
    EXPECT_EQ(host.voice(0).pressure, -1.0f);
    EXPECT_FLOAT_EQ(host.voice(1).pressure, 1.0f);
    // Channel pressure of 0 sets 0.0 on every voice.
    send(0xD0, 0, 0); // channel pressure reaches every voice
    EXPECT_EQ(host.voice(0).pressure, 0.0f);
    EXPECT_EQ(host.voice(1).pressure, 0.0f);
}

TEST_F(InstrumentMidi, MonoReturnsToTheLastHeldKeyWhenTheNewestIsReleased)
{
    makeMono();
    send(0x91, 60, 90);
    // In mono, the newer key 64 takes the single voice from 60.
    send(0x91, 64, 100);
    EXPECT_EQ(heldKeys(), (std::vector<int>{64}));
    send(0x81, 64, 0);
    // Releasing 64 brings back 60 with its own velocity 90 and channel 1, taking over the sounding
    // voice instead of releasing it.
    EXPECT_EQ(heldKeys(), (std::vector<int>{60}));
    const NoteC_c& back = host.noteOns.back().note;
    EXPECT_EQ(back.velocity, 90);
    EXPECT_EQ(back.channel, 1);
    EXPECT_TRUE(host.voice(0).takenOver);
    // No separate release of 64 reached a voice.
    EXPECT_EQ(host.voice(0).releases, 0);
    send(0x81, 60, 0);
    EXPECT_TRUE(heldKeys().empty());
}

TEST_F(InstrumentMidi, MonoReleasingTheOlderKeyLeavesTheNewerSounding)
{
    makeMono();
    send(0x90, 60, 90);
    send(0x90, 64, 100);
    // Releasing the older key, which no longer sounds, leaves 64 held.
    send(0x80, 60, 0);
    EXPECT_EQ(heldKeys(), (std::vector<int>{64}));
    send(0x80, 64, 0);
    EXPECT_TRUE(heldKeys().empty());
}

TEST_F(InstrumentMidi, NoStuckNotesUnderThePedalInMonoOrForHighKeys)
{
    struct Case {
        bool mono;
        int keys[3];
    };
    // Mono with mid and high keys, and poly with high keys, each released under the pedal.
    const Case cases[] = {{true, {60, 64, 67}}, {true, {122, 125, 127}}, {false, {121, 124, 127}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys[0]);
        inst.setMono(c.mono);
        inst.setVoiceCount(c.mono ? 1 : 16);
        send(0xB0, 64, 127);
        for (int k : c.keys)
            send(0x90, k, 100);
        // Released in every order under the pedal.
        send(0x80, c.keys[1], 0);
        send(0x80, c.keys[2], 0);
        send(0x80, c.keys[0], 0);
        const int startsBefore = static_cast<int>(host.noteOns.size());
        // When the pedal comes up, every held key is cleared and no released key is restarted.
        send(0xB0, 64, 0);
        EXPECT_TRUE(heldKeys().empty());
        // The pedal's release hands the voice to none of the released keys.
        EXPECT_EQ(static_cast<int>(host.noteOns.size()), startsBefore);
        // And none comes back for a later mono note.
        inst.setMono(true);
        inst.setVoiceCount(1);
        send(0x90, 50, 100);
        send(0x80, 50, 0);
        EXPECT_TRUE(heldKeys().empty());
    }
}

TEST_F(InstrumentMidi, TheFirstNoteAfterSilenceStartsFromTheCurrentControllerValues)
{
    send(0x90, 60, 100);
    send(0x80, 60, 0);
    // The fake voice finishes within the next block, so the instrument goes inactive.
    host.voice(0).finishNow = true;
    inst.processBlock(64);
    ASSERT_FALSE(inst.isActive());
    send(0xB0, 1, 127);
    send(0xE0, 0, 0);
    // Controllers moved while the instrument is silent do not move the smoothed values yet.
    EXPECT_EQ(inst.smoothed().value[Instrument_c::kModWheel], 0.0f);
    // The next note makes the smoothed values jump to the current targets: mod wheel 1, bend −1
    // (so bendDown is 1), and a minusOne of 0.
    send(0x90, 62, 100);
    EXPECT_TRUE(inst.isActive());
    EXPECT_FLOAT_EQ(inst.smoothed().value[Instrument_c::kModWheel], 1.0f);
    EXPECT_FLOAT_EQ(inst.smoothed().value[Instrument_c::kBend], -1.0f);
    EXPECT_FLOAT_EQ(inst.smoothed().bendDown, 1.0f);
    EXPECT_FLOAT_EQ(inst.smoothed().minusOne[Instrument_c::kModWheel], 0.0f);
}

TEST_F(InstrumentMidi, SmoothedControllersApproachTheirValuesOncePerSixtyFourFrames)
{
    const float c = 1400.0f / kFs;
    send(0x90, 60, 100);
    send(0xB0, 1, 127);
    inst.processBlock(64);
    // One step from 0 toward 1 gives (1 − c) · 0 + c = c.
    EXPECT_NEAR(inst.smoothed().value[Instrument_c::kModWheel], c, 1e-6f);
    // 128 frames render as two sub-blocks of 64.
    const float first = (1.0f - c) * c + c;
    const float second = (1.0f - c) * first + c;
    inst.processBlock(128);
    EXPECT_NEAR(inst.smoothed().value[Instrument_c::kModWheel], second, 1e-6f);
    EXPECT_NEAR(inst.smoothed().minusOne[Instrument_c::kModWheel], second - 1.0f, 1e-6f);
}

TEST_F(InstrumentMidi, EverySmoothedControllerStepsByTheFormulaBitForBit)
{
    // value' = (1 - c) value + c target for each of the seven controllers,
    // with minusOne and the bend's parts made from it, as one scalar step.
    const float c = 1400.0f / kFs;
    host.systemSettings[InstrumentHost_i::kSysMwSource] = 5; // controller 16
    host.systemSettings[InstrumentHost_i::kSysAtSource] = 6; // controller 17
    send(0x90, 60, 100);
    struct Move {
        int status, d1, d2;
    };
    // Two rows, each moving all seven smoothed controllers; the second row reverses most of the
    // first.
    const Move moves[][7] = {
        {{0xE0, 0, 100}, {0xB0, 1, 127}, {0xB0, 2, 3}, {0xB0, 4, 99}, {0xB0, 11, 40}, {0xB0, 16, 127}, {0xB0, 17, 1}},
        {{0xE0, 127, 0}, {0xB0, 1, 0}, {0xB0, 2, 127}, {0xB0, 4, 0}, {0xB0, 11, 127}, {0xB0, 16, 64}, {0xB0, 17, 126}},
    };
    for (const auto& row : moves) {
        for (const Move& m : row)
            send(m.status, m.d1, m.d2);
        // The order here matches the smoothed indices: bend, mod wheel, breath, foot, expression,
        // assign1, assign2.
        const float target[Instrument_c::kSmoothedCount] = {
            inst.controls().bend,       inst.controls().modWheel, inst.controls().breath, inst.controls().foot,
            inst.controls().expression, inst.controls().assign1,  inst.controls().assign2};
        // Each 16-frame call is expected to take exactly one smoothing step.
        for (int block = 0; block < 3; ++block) {
            const Instrument_c::SmoothedValues before = inst.smoothed();
            inst.processBlock(16);
            const Instrument_c::SmoothedValues& after = inst.smoothed();
            for (int i = 0; i < Instrument_c::kSmoothedCount; ++i) {
                SCOPED_TRACE(testing::Message() << "controller " << i << " block " << block);
                const float expected = (1.0f - c) * before.value[i] + c * target[i];
                // Compares the bits of the result, so even a rounding difference of one unit
                // fails.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(after.value[i]), std::bit_cast<std::uint32_t>(expected));
                ASSERT_EQ(after.minusOne[i], expected - 1.0f);
            }
            const float bend = after.value[Instrument_c::kBend];
            // bendUp holds only the positive part of the smoothed bend and bendDown the size of
            // the negative part.
            EXPECT_EQ(after.bendUp, std::max(bend, 0.0f));
            EXPECT_EQ(after.bendDown, std::max(-bend, 0.0f));
        }
    }
}

TEST_F(InstrumentMidi, SharedLfoPhasesAdvanceAndFollowTheSongPosition)
{
    inst.setMonoLfoRate(0, 0.001);
    inst.setMonoLfoRate(1, -3.0); // becomes 0
    inst.setMonoLfoRate(7, 1.0);  // ignored
    send(0x90, 60, 100);
    // At a rate of 0.001 per frame, 600 frames give 0.6; another 600 give 1.2, which wraps to 0.2.
    inst.processBlock(600);
    EXPECT_NEAR(inst.getMonoLfoPhase(0), 0.6, 1e-9);
    inst.processBlock(600);
    EXPECT_NEAR(inst.getMonoLfoPhase(0), 0.2, 1e-9);
    EXPECT_EQ(inst.getMonoLfoPhase(1), 0.0);

    // Synchronised: frac(position x rate), plus frac(bar x barFrames x rate)
    // when a bar is not a whole number of cycles.
    inst.setMonoLfoSync(0, true);
    host.hasSongPosition = true;
    host.song = {1000.0, 2250.0, 2.0}; // a bar is 1.0 cycles: no bar term
    // Each note-on on channel 1 re-syncs LFO 0 from the host's song values. Between rows only one
    // of the three values changes.
    send(0x91, 61, 100);
    EXPECT_NEAR(inst.getMonoLfoPhase(0), 0.25, 1e-9);
    host.song = {1500.0, 2250.0, 2.0}; // 1.5 cycles per bar: + frac(3.0) = 0
    send(0x91, 62, 100);
    EXPECT_NEAR(inst.getMonoLfoPhase(0), 0.25, 1e-9);
    host.song = {1500.0, 2250.0, 1.0}; // + frac(1.5) = 0.5
    send(0x91, 63, 100);
    EXPECT_NEAR(inst.getMonoLfoPhase(0), 0.75, 1e-9);
}

namespace {

// The instrument as it runs, showing whether its held paths were taken, and
// the same on the plain path: every smoothing step applied, every shared
// LFO phase advanced in full.
class HeldPathInstrument : public Instrument_c {
public:
    HeldPathInstrument() : Instrument_c(2) {}
    // These accessors expose the protected flags that record whether the held paths ran.
    bool smoothingHeld() const { return smoothHeld; }
    bool lfosSettled() const { return lfoPhasesSettled; }
};

class PlainPathInstrument : public Instrument_c {
public:
    PlainPathInstrument() : Instrument_c(2) {}

protected:
    void prepareSmoothing(int frames) override
    {
        Instrument_c::prepareSmoothing(frames);
        // Clearing smoothHeld after the base preparation leaves it false, whatever the base
        // decided.
        smoothHeld = false;
    }
    void advanceMonoLfos(int frames) override
    {
        // The flag is cleared before the base advances the phases.
        lfoPhasesSettled = false;
        Instrument_c::advanceMonoLfos(frames);
    }
};

// A voice that takes a smoothing step in each piece, as the product's voices
// do, and records the values it saw.
class SmoothingVoice : public voicetest::TestVoice {
public:
    bool render(int frames) override
    {
        // Each render takes one smoothing step and records the values that step produced.
        instrument->smoothStep();
        seen.push_back(instrument->smoothed());
        return TestVoice::render(frames);
    }
    // Set by PathRig before any render.
    Instrument_c* instrument = nullptr;
    std::vector<Instrument_c::SmoothedValues> seen;
};

// One instrument with its host and voices.
template <class I> struct PathRig {
    PathRig()
    {
        // Every fake slot gets a SmoothingVoice, so any voice the instrument starts records its
        // steps.
        inst.setup(&host, 0, FakeInstrumentHost::kSlots);
        inst.setSampleRate(kFs);
        host.addInstrument(&inst);
        for (int i = 0; i < FakeInstrumentHost::kSlots; ++i) {
            voices[i].instrument = &inst;
            host.setVoice(i, &voices[i]);
        }
    }
    // Concatenates the recorded steps voice by voice, in slot order, so both rigs list them in the
    // same order.
    std::vector<Instrument_c::SmoothedValues> seen() const
    {
        std::vector<Instrument_c::SmoothedValues> all;
        for (const SmoothingVoice& v : voices)
            all.insert(all.end(), v.seen.begin(), v.seen.end());
        return all;
    }
    FakeInstrumentHost host;
    I inst;
    SmoothingVoice voices[FakeInstrumentHost::kSlots];
};

// Compares bytes, not floats, so values such as 0 and −0 count as different.
bool sameBits(const Instrument_c::SmoothedValues& a, const Instrument_c::SmoothedValues& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Controllers and shared LFOs that rest skip their steps; what the voices
// see and the phases must be the plain path's, bit for bit, through every
// kind of change.
TEST(InstrumentHeldPaths, ControllersAndSharedLfosAtRestMatchThePlainPathBitForBit)
{
    PathRig<HeldPathInstrument> held;
    PathRig<PlainPathInstrument> plain;
    // Each message goes to both rigs at the same clock value.
    const auto send = [&](int status, int d1, int d2) {
        TestClock::now += 10;
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(d1),
                                       static_cast<std::uint8_t>(d2)};
        held.inst.doMidi(bytes, true);
        plain.inst.doMidi(bytes, true);
    };
    const auto both = [&](const std::function<void(Instrument_c&, FakeInstrumentHost&)>& change) {
        change(held.inst, held.host);
        change(plain.inst, plain.host);
    };
    struct Row {
        const char* what;
        std::function<void()> change;
        int blocks;
        int frames;
        bool smoothingRests; // the held smoothing path runs at the row's end
        bool lfosRest;       // and the held LFO path
    };
    // The rows change the notes, controllers, sample rate, resets and LFO rates. After each row,
    // both rigs must still match, and the held flags must show which paths were at rest.
    const Row rows[] = {
        {"a note starts", [&] { send(0x90, 60, 100); }, 8, 16, true, true},
        {"the wheel moves and comes to rest", [&] { send(0xB0, 1, 127); }, 1500, 16, true, true},
        {"the bend moves in 37-frame blocks", [&] { send(0xE0, 0, 90); }, 1000, 37, true, true},
        {"expression halves in 200-frame blocks", [&] { send(0xB0, 11, 64); }, 300, 200, true, true},
        {"the rate changes while they rest",
         [&] { both([](Instrument_c& i, FakeInstrumentHost&) { i.setSampleRate(8000.0f); }); }, 300, 16, true, true},
        {"and changes back", [&] { both([](Instrument_c& i, FakeInstrumentHost&) { i.setSampleRate(kFs); }); }, 300, 16,
         true, true},
        {"every controller is reset", [&] { send(0xB0, 121, 0); }, 1000, 16, true, true},
        {"a shared LFO runs", [&] { both([](Instrument_c& i, FakeInstrumentHost&) { i.setMonoLfoRate(0, 0.0013); }); },
         200, 16, true, false},
        {"it stops", [&] { both([](Instrument_c& i, FakeInstrumentHost&) { i.setMonoLfoRate(0, 0.0); }); }, 4, 16, true,
         true},
        {"its phase is reset while it stands",
         [&] { both([](Instrument_c& i, FakeInstrumentHost&) { i.resetMonoLfoPhase(0); }); }, 4, 16, true, true},
        {"two run, one at a negative rate",
         [&] {
             both([](Instrument_c& i, FakeInstrumentHost&) {
                 i.setMonoLfoRate(1, 0.37);
                 i.setMonoLfoRate(2, -1.0);
             });
         },
         50, 16, true, false},
        {"they stop and a note start syncs them",
         [&] {
             both([](Instrument_c& i, FakeInstrumentHost& h) {
                 i.setMonoLfoRate(1, 0.0);
                 i.setMonoLfoSync(1, true);
                 h.hasSongPosition = true;
                 h.song = {1500.0, 2250.0, 1.0};
             });
             send(0x90, 64, 100);
         },
         4, 16, true, true},
        {"the instrument starts again", [&] { both([](Instrument_c& i, FakeInstrumentHost&) { i.start(); }); }, 4, 16,
         true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        for (int b = 0; b < row.blocks; ++b) {
            held.inst.processBlock(row.frames);
            plain.inst.processBlock(row.frames);
            // The LFO phases of the two rigs must be exactly equal after every block, not only at
            // the row's end.
            for (int l = 0; l < Instrument_c::kMonoLfos; ++l)
                ASSERT_EQ(held.inst.getMonoLfoPhase(l), plain.inst.getMonoLfoPhase(l)) << "block " << b;
        }
        const auto seenHeld = held.seen();
        const auto seenPlain = plain.seen();
        // Both rigs must have recorded the same number of smoothing steps before the steps are
        // compared one by one.
        ASSERT_EQ(seenHeld.size(), seenPlain.size());
        for (std::size_t k = 0; k < seenHeld.size(); ++k)
            ASSERT_TRUE(sameBits(seenHeld[k], seenPlain[k])) << "step " << k;
        ASSERT_TRUE(sameBits(held.inst.smoothed(), plain.inst.smoothed()));
        // Checks that the held paths actually ran where the row expects rest; for example, while
        // an LFO runs, the LFO phases must not be settled.
        EXPECT_EQ(held.inst.smoothingHeld(), row.smoothingRests);
        EXPECT_EQ(held.inst.lfosSettled(), row.lfosRest);
    }
}
