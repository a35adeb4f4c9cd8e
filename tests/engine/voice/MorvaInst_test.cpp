/*
 * Exercises the instrument against a fake host and a fake effects chain. The fixture sets the
 * instrument up mono at 44.1 kHz, attaches the effects and registers it with the host, and send()
 * feeds it three-byte MIDI messages through doMidi. The tests cover which buses it exposes and how
 * long the chorus tail and limiter level keep it active after its voices end. They also check how
 * a choked voice that is driven by a real envelope falls silent within the quick stop and gives
 * back its slot.
 */
#include "engine/voice/MorvaInst.h"

#include <gtest/gtest.h>

#include <memory>

#include "FakeInstrumentHost.h"
#include "engine/modulators/EnvADSFR.h"
#include "engine/modulators/TickDriver.h"
#include "engine/voice/InBuffer2.h"

using voicetest::FakeInstrumentHost;
using voicetest::TestClock;
using voicetest::TestVoice;

namespace {

constexpr float kFs = 44100.0f;
// Frames per control tick. EnvelopeVoice ticks frames / 8 times per render, so a 64-frame block
// gives 8 ticks and any remainder frames are dropped.
constexpr int kTickFrames = 8;

struct ChorusCall {
    bool inputActive;
    int frames;
};

class FakeEffects : public InstrumentEffects_i {
public:
    // Returns true while input is active and does not touch the countdown then. Once input stops,
    // a countdown of 2 yields true, true and then false, because the post-decrement tests 2, 1 and
    // then 0.
    bool processChorus(bool inputActive, int frames) override
    {
        chorus.push_back({inputActive, frames});
        return inputActive || tailPieces-- > 0;
    }
    void processLimiter(int frames) override { limiterFrames += frames; }
    // The tests set level to steer whether the limiter alone keeps the instrument active.
    float getLimiterLevel() const override { return level; }

    std::vector<ChorusCall> chorus;
    int tailPieces = 0; // pieces the chorus still sounds after its input stops
    int limiterFrames = 0;
    float level = 0.0f;
};

class ProductInstrument : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts at a fixed time; the choke test advances it by 20 before each note, so
        // the notes carry increasing times.
        TestClock::now = 1000;
        inst.setup(&host, 0, 16);
        inst.setMono(true);
        inst.setSampleRate(kFs);
        inst.setEffects(&effects);
        host.addInstrument(&inst);
        host.commands.reserve(16);
    }
    void send(int status, int d1, int d2)
    {
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(d1),
                                       static_cast<std::uint8_t>(d2)};
        inst.doMidi(bytes, true);
    }

    FakeInstrumentHost host;
    FakeEffects effects;
    // Constructed with 2, which getOutputCount reports back; a request for 9 is reported as
    // kMaxOutputs instead.
    MorvaInst_c inst{2};
};

// A voice whose amplitude is a real amplitude envelope, stepped once per
// control tick as the voice steps it.
class EnvelopeVoice : public TestVoice {
public:
    // Binds the envelope to the voice's own fake host and defines its parameters, one set, into
    // classSet.
    EnvelopeVoice()
    {
        env.bind(&moduleHost, nullptr);
        env.defineParas(classSet, 1);
        env.setSampleRate(kFs);
    }
    void start(const NoteC_c& n, bool takenOver, bool legato) override
    {
        TestVoice::start(n, takenOver, legato);
        env.noteEvent(0, n, takenOver, legato);
    }
    void release() override
    {
        TestVoice::release();
        env.noteOff(0, note);
    }
    // Starts the tick count at 0, so render measures silence only after a quick stop.
    void quickStop() override
    {
        TestVoice::quickStop();
        env.quickStop();
        ticksSinceStop = 0;
    }
    // Steps the envelope once per whole tick. While counting since a quick stop, it records the
    // first tick whose value is at most 1e-6. The return value tells the instrument whether the
    // envelope has finished.
    bool render(int frames) override
    {
        TestVoice::render(frames);
        for (int t = 0; t < frames / kTickFrames; ++t) {
            drive.tick();
            if (ticksSinceStop >= 0) {
                ++ticksSinceStop;
                if (silentAfter < 0 && drive.cells.value <= 1e-6f)
                    silentAfter = ticksSinceStop;
            }
        }
        return env.isFinished();
    }

    FakeInstrumentHost moduleHost;
    ParaSet_c* classSet = nullptr;
    EnvADSFR_c env;
    modtest::TickDriver drive{env};
    int ticksSinceStop = -1;
    int silentAfter = -1; // ticks from the quick stop until the amplitude reached 0
};

} // namespace

TEST_F(ProductInstrument, TheInputBusIsBusZeroOnly)
{
    InBuffer2_c bus;
    inst.setInputBuffer(&bus);
    EXPECT_EQ(inst.getInputBuffer(0), &bus);
    EXPECT_EQ(inst.getInputBuffer(1), nullptr);
    EXPECT_EQ(inst.getOutputBuffer(), nullptr);
    EXPECT_EQ(inst.getOutputCount(), 2);
    EXPECT_EQ(MorvaInst_c(9).getOutputCount(), Instrument_c::kMaxOutputs);
}

// The first block sends live input to the chorus, and the chorus and limiter each see all 64
// frames.
TEST_F(ProductInstrument, TheEffectChainRunsUntilItsTailAndLevelDieAway)
{
    send(0x90, 60, 100);
    inst.processBlock(64);
    ASSERT_EQ(effects.chorus.size(), 1u);
    EXPECT_TRUE(effects.chorus[0].inputActive);
    EXPECT_EQ(effects.chorus[0].frames, 64);
    EXPECT_EQ(effects.limiterFrames, 64);

    // The voice ends inside the next piece: that piece still counts as
    // sounding input, then the chorus tail keeps the instrument going.
    send(0x80, 60, 0);
    host.voice(0).finishNow = true;
    effects.tailPieces = 2;
    // Trace of the tail: this block still has input, the next two have none but the countdown (2,
    // then 1) keeps the chorus sounding, and the fourth returns false. After that the instrument
    // is inactive and skips the chorus altogether.
    inst.processBlock(64);
    EXPECT_TRUE(effects.chorus.back().inputActive);
    EXPECT_TRUE(inst.isActive());
    inst.processBlock(64);
    EXPECT_FALSE(effects.chorus.back().inputActive);
    EXPECT_TRUE(inst.isActive());
    inst.processBlock(64);
    EXPECT_TRUE(inst.isActive());
    inst.processBlock(64);
    EXPECT_FALSE(inst.isActive());
    const std::size_t calls = effects.chorus.size();
    inst.processBlock(64);
    EXPECT_EQ(effects.chorus.size(), calls);

    // The limiter's level alone keeps it active.
    send(0x90, 62, 100);
    host.voice(0).finishNow = true;
    // The tail countdown is spent by now, so the chorus returns false and only the limiter level
    // decides activity. A level of 2e-4 keeps the instrument active and 5e-5 does not, so the
    // threshold lies between the two.
    effects.level = 2e-4f;
    inst.processBlock(64);
    inst.processBlock(64);
    EXPECT_TRUE(inst.isActive());
    effects.level = 5e-5f;
    inst.processBlock(64);
    EXPECT_FALSE(inst.isActive());
}

TEST_F(ProductInstrument, AChokedVoiceFadesToSilenceWithinTheQuickStop)
{
    std::vector<std::unique_ptr<EnvelopeVoice>> voices;
    for (int i = 0; i < FakeInstrumentHost::kSlots; ++i) {
        voices.push_back(std::make_unique<EnvelopeVoice>());
        // Every host slot gets an envelope-driven voice, so whichever slot a note takes has a real
        // amplitude.
        host.setVoice(i, voices.back().get());
    }
    inst.setMono(false);
    inst.setVoiceCount(4);
    for (int k = 0; k < 4; ++k) {
        TestClock::now += 20;
        send(0x90, 60 + k, 100);
        inst.processBlock(64);
    }
    for (int b = 0; b < 20; ++b)
        inst.processBlock(64);
    // Twenty blocks of 8 ticks each let the first voice's envelope rise past 0.5 before it is
    // choked.
    ASSERT_GT(voices[0]->drive.cells.value, 0.5f);

    TestClock::now += 20;
    send(0x90, 70, 100);
    // With the limit at 4, the fifth note chokes slot 0, the oldest note, and the voice sees
    // exactly one quick stop.
    EXPECT_EQ(host.table.getSlot(0).state, VoiceTable_c::kChoked);
    EXPECT_EQ(voices[0]->quickStops, 1);
    for (int b = 0; b < 20; ++b)
        inst.processBlock(64);
    // 10 ms at 44.1 kHz is int(5512.5 x 0.01 + 0.5) = 55 control ticks.
    const int quickStopTicks = static_cast<int>(kFs / kTickFrames * 0.01f + 0.5f);
    ASSERT_GE(voices[0]->silentAfter, 1);
    // One tick of slack is allowed beyond the quick stop's length.
    EXPECT_LE(voices[0]->silentAfter, quickStopTicks + 1);
    // The finished voice gave its slot back; the other four still hold.
    EXPECT_EQ(host.table.getSlot(0).state, VoiceTable_c::kFree);
    EXPECT_EQ(inst.getHeldCount(), 4);
    EXPECT_EQ(inst.getSoundingCount(), 4);
}
