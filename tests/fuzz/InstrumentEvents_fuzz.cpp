// Host MIDI into an instrument: any frame offsets, any bytes, any block
// lengths. The instrument must render exactly the frames of each block, and
// the voice slot counts must always equal a recount.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/voice/FakeInstrumentHost.h"
#include "engine/voice/Instrument.h"

namespace {

std::int32_t read32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    voicetest::FakeInstrumentHost host;
    Instrument_c inst(2);
    inst.setup(&host, 0, 16);
    inst.setSampleRate(44100.0f);
    host.addInstrument(&inst);
    host.systemSettings[InstrumentHost_i::kSysAcceptProgramChange] = 1;

    // Records of 8 bytes: a frame offset (any 32-bit value), three MIDI
    // bytes, and a control byte: bit 7 ends the block, whose length is
    // taken from the low bits; bit 6 toggles mono.
    long long expected = 0;
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        const std::uint8_t* r = data + at;
        inst.queueMidi(read32(r), r + 4);
        const std::uint8_t control = r[7];
        if (control & 0x40) {
            inst.setMono(!inst.isMono());
            inst.setVoiceCount(inst.isMono() ? 1 : (control & 0x0F) + 1);
        }
        if (control & 0x80) {
            const int frames = 1 + (control & 0x3F) * 37;
            const bool renders = inst.isActive() || inst.getQueuedCount() > 0;
            inst.processBlock(frames);
            if (renders)
                expected += frames;
            voicetest::TestClock::now += static_cast<std::uint32_t>(frames / 44);
        }
        check(host.renderedFrames == expected);
        check(host.outputFrame == 0);
        check(inst.getQueuedCount() <= MidiQueue::kLimit);
        check(host.table.getSoundingCount() == host.recountSounding(-1));
        check(host.table.getHeldCount() == host.recountHeld(-1));
        check(inst.getSoundingCount() == host.recountSounding(0));
        check(inst.getHeldCount() == host.recountHeld(0));
    }
    return 0;
}
