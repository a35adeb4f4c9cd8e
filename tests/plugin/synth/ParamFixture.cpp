/*
 * Drives ParamSynth instances as a host would: make creates an instance, takes its user-interface
 * scope, opens it and optionally starts it, and render, send and the queue readers then exchange
 * audio, MIDI and command records with it. Each make call adds one entry to instances,
 * userInterfaces and names, so index i of each refers to the same instance.
 */
#include "ParamFixture.h"

#include <algorithm>

#include "foundation/Registry.h"
#include "support/ProductNames.h"

namespace paramtest {

void ParamTest::TearDown()
{
    // The scopes go first, since each one refers to the instance at the same index.
    userInterfaces.clear();
    instances.clear();
    for (const std::string& name : names) {
        for (const char* suffix : {"SysGlo", "_SPP", "ECS2"})
            deleteRegValue(name + suffix);
    }
}

ParamSynth& ParamTest::make(int instruments, bool started, vst::audioMasterCallback callback)
{
    names.push_back(uniqueProductName("MorvaParamTest", "params"));
    instances.push_back(std::make_unique<ParamSynth>(callback, paramConfig(names.back(), instruments)));
    ParamSynth& synth = *instances.back();
    userInterfaces.push_back(std::make_unique<Synth::UserInterfaceScope>(synth));
    synth.open();
    if (started) {
        synth.setSampleRate(44100.0f);
        synth.setBlockSize(256);
        synth.resume();
    }
    return synth;
}

void ParamTest::releaseUserInterface(const ParamSynth& synth)
{
    // Matches by index because make pushes to instances and userInterfaces together. The emptied
    // slot stays in place, so later indices still line up.
    for (std::size_t i = 0; i < instances.size(); ++i) {
        if (instances[i].get() == &synth)
            userInterfaces[i].reset();
    }
}

void ParamTest::render(ParamSynth& synth, int frames)
{
    float* outputs[2] = {left.data(), right.data()};
    // Capped at the 4096-frame scratch buffers, with null inputs; for example, frames 5000 renders
    // only 4096.
    synth.processReplacing(nullptr, outputs, std::min(frames, static_cast<int>(left.size())));
}

void ParamTest::send(ParamSynth& synth, std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int frame)
{
    vst::VstMidiEvent event{};
    event.type = vst::kVstMidiType;
    event.byteSize = sizeof event;
    event.deltaFrames = frame;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    vst::VstEvents list{};
    list.numEvents = 1;
    // The event lives on this stack frame, so processEvents has to be finished with it before send
    // returns.
    list.events[0] = reinterpret_cast<vst::VstEvent*>(&event);
    synth.processEvents(&list);
}

std::vector<CmdRecord> ParamTest::takeIdle(Synth& synth)
{
    std::vector<CmdRecord> records;
    CmdRecord record;
    while (synth.getIdleQueue().pop(record)) {
        // Records with code 0 are dropped, but the queue is still drained to the end.
        if (record.code != 0)
            records.push_back(record);
    }
    return records;
}

std::vector<CmdRecord> ParamTest::takeProcess(Synth& synth)
{
    std::vector<CmdRecord> records;
    CmdRecord record;
    while (synth.getProcessQueue().pop(record)) {
        if (record.code != 0)
            records.push_back(record);
    }
    return records;
}

bool ParamTest::hasCode(const std::vector<CmdRecord>& records, int code)
{
    return std::any_of(records.begin(), records.end(), [code](const CmdRecord& r) { return r.code == code; });
}

} // namespace paramtest
