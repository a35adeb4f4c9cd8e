/*
 * Fixture for the Morva product tests. Each test gets a product name of its own, a main instance
 * (synth and record) opened like a host, optional extra instances, a host callback that captures
 * the MIDI the plug-in sends, and a watchdog. send queues MIDI, and render hands it to the main
 * instance with one block, collecting the output. TearDown closes every instance, deletes the
 * registry values keyed by the product name and stops the watchdog.
 */
#include "MorvaFixture.h"

#include <algorithm>

#include "foundation/Registry.h"
#include "support/AudioThreadProbe.h"
#include "support/ProductNames.h"

namespace morvatest {

namespace {

SynthConfig configNamed(const std::string& productName)
{
    SynthConfig config = Morva_c::makeConfig();
    config.productName = keepForProcess(productName);
    return config;
}

} // namespace

std::vector<SentEvent> MorvaTest::sent;

TestMorva::TestMorva(vst::audioMasterCallback host, const std::string& productName)
    : Morva_c(host, configNamed(productName))
{
}

void TestMorva::initPrgSound(int slot)
{
    // The test's hook, when set, runs before the base initialisation, so it observes the moment
    // before the sound is set.
    if (onInitPrgSound)
        onInitPrgSound();
    Morva_c::initPrgSound(slot);
}

vst::VstIntPtr VSTCALLBACK MorvaTest::callback(vst::AEffect* effect, vst::VstInt32 opcode, vst::VstInt32 index,
                                               vst::VstIntPtr value, void* ptr, float opt)
{
    // The host's own work is not the plug-in's.
    const AudioThreadProbe::Pause hostWork;
    // MIDI the plug-in sends is recorded up to the capacity reserved in SetUp, so push_back never
    // reallocates inside the callback; events beyond that are dropped. Each entry is read as a
    // MIDI event, and the call answers 1.
    if (opcode == vst::audioMasterProcessEvents && ptr != nullptr) {
        const auto* list = static_cast<const vst::VstEvents*>(ptr);
        for (int i = 0; i < list->numEvents && sent.size() < sent.capacity(); ++i) {
            const auto* event = reinterpret_cast<const vst::VstMidiEvent*>(list->events[i]);
            sent.push_back(
                {event->byteSize,
                 event->deltaFrames,
                 {static_cast<std::uint8_t>(event->midiData[0]), static_cast<std::uint8_t>(event->midiData[1]),
                  static_cast<std::uint8_t>(event->midiData[2])}});
        }
        return 1;
    }
    // Every other opcode goes to the shared test host.
    return synthtest::SynthTestHost::callback(effect, opcode, index, value, ptr, opt);
}

void MorvaTest::SetUp()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The watchdog is named after the suite and the test and given 300 seconds.
    watchdog = std::make_unique<Watchdog>(std::string(test->test_suite_name()) + "." + test->name(),
                                          std::chrono::seconds(300));
    sent.clear();
    sent.reserve(1024);
    pending.reserve(1024);
    // A fresh name per test keeps registry values and settings apart; TearDown deletes those
    // values.
    productName = uniqueProductName("MorvaProductTest");
    synth = startInstance();
    // record is set only after startInstance returns, so the main instance is not added to others.
    record = synth->getAeffect();
}

TestMorva* MorvaTest::startInstance()
{
    TestMorva* instance = startOwnInstance();
    // Instances started later go into others for TearDown to close; instances from
    // startOwnInstance must be closed by the caller.
    if (record != nullptr)
        others.push_back(instance->getAeffect());
    return instance;
}

TestMorva* MorvaTest::startOwnInstance()
{
    auto* instance = new TestMorva(&MorvaTest::callback, productName);
    // The user-interface scope is held for each instance until releaseUserInterface or TearDown.
    userInterfaces[instance] = std::make_unique<Synth::UserInterfaceScope>(*instance);
    vst::AEffect* effect = instance->getAeffect();
    effect->dispatcher(effect, vst::effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effSetSampleRate, 0, 0, nullptr, kRate);
    effect->dispatcher(effect, vst::effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    return instance;
}

void MorvaTest::closeOwnInstance(TestMorva* instance)
{
    // The scope is dropped before effClose; the instance is closed here but not deleted.
    releaseUserInterface(instance);
    vst::AEffect* effect = instance->getAeffect();
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
}

void MorvaTest::releaseUserInterface(const Synth* instance)
{
    userInterfaces.erase(instance);
}

void MorvaTest::TearDown()
{
    // User-interface scopes go first, then the extra instances, then the main instance.
    userInterfaces.clear();
    for (vst::AEffect* effect : others)
        effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
    others.clear();
    if (record != nullptr)
        record->dispatcher(record, vst::effClose, 0, 0, nullptr, 0.0f);
    record = nullptr;
    synth = nullptr;
    // Deletes the registry values stored under the product name plus each suffix.
    for (const char* suffix : {"SysGlo", "_SPP", "ECS2"})
        deleteRegValue(productName + suffix);
    watchdog.reset();
}

vst::VstIntPtr MorvaTest::dispatch(vst::VstInt32 opcode, vst::VstInt32 index, vst::VstIntPtr value, void* ptr,
                                   float opt)
{
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

vst::VstMidiEvent makeMidiEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int frame)
{
    vst::VstMidiEvent event{};
    event.type = vst::kVstMidiType;
    event.byteSize = sizeof event;
    event.deltaFrames = frame;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    return event;
}

void MorvaTest::send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int frame)
{
    pending.push_back(makeMidiEvent(status, data1, data2, frame));
}

void MorvaTest::render(int frames, bool withIdle)
{
    // Clamps the frame count to 1..blockLeft.size().
    frames = std::clamp(frames, 1, static_cast<int>(blockLeft.size()));
    if (!pending.empty()) {
        // The storage holds the header plus one pointer per event, which is more room than
        // VstEvents' two-entry array. The pointers lead into pending, which is cleared only after
        // the dispatch.
        std::vector<char> storage(sizeof(vst::VstEvents) + pending.size() * sizeof(vst::VstEvent*));
        auto* list = reinterpret_cast<vst::VstEvents*>(storage.data());
        list->numEvents = static_cast<vst::VstInt32>(pending.size());
        for (std::size_t i = 0; i < pending.size(); ++i)
            list->events[i] = reinterpret_cast<vst::VstEvent*>(&pending[i]);
        dispatch(vst::effProcessEvents, 0, 0, list);
        pending.clear();
    }
    float* outputs[2] = {blockLeft.data(), blockRight.data()};
    record->processReplacing(record, nullptr, outputs, frames);
    left.insert(left.end(), blockLeft.begin(), blockLeft.begin() + frames);
    right.insert(right.end(), blockRight.begin(), blockRight.begin() + frames);
    if (withIdle)
        dispatch(vst::effIdle);
}

void MorvaTest::renderFrames(int frames)
{
    // Splits the frames into kBlock-sized renders; 2 * kBlock + 10 frames take three renders, the
    // last of 10.
    for (int done = 0; done < frames; done += kBlock)
        render(std::min(kBlock, frames - done));
}

WaveROM3C_c& MorvaTest::leaveWaveMixWaiting()
{
    constexpr int kOsc1Wave1 = 0;
    constexpr float kLastWave = WaveROM3C_c::kWaveCount - 1;
    render(kBlock);
    WaveROM3C_c& source = synth->getEngine().waveSets[0];
    // The three wave changes for oscillator 1 are made between beginRead and endRead on the first
    // wave set, each normalised by kWaveCount - 1.
    source.beginRead();
    for (int wave : {5, 9, 17})
        set(kOsc1Wave1, static_cast<float>(wave) / kLastWave);
    source.endRead();
    return source;
}

std::string MorvaTest::text(vst::VstInt32 opcode, vst::VstInt32 index)
{
    // Zero-filled, so the returned string ends at the plug-in's first NUL, or stays empty when
    // nothing was written.
    char buffer[256] = {};
    dispatch(opcode, index, 0, buffer);
    return buffer;
}

} // namespace morvatest
