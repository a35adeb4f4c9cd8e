/*
 * Drives the product's plug-in through the test host. A library loaded once per run keeps an idle
 * instance alive, and each HostedProduct creates its own instance from it, sets the transport and
 * process level in the shared HostCallback, and starts it. play turns timed messages into
 * per-block event lists and renders block by block, advancing a position that the host reports.
 * Because HostCallback is shared, the latest transport or process-level change applies to every
 * instance.
 */
#include "HostedProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "HostCallback.h"
#include "HostEvents.h"
#include "PluginInstance.h"
#include "PluginLibrary.h"
#include "StateTools.h"

using namespace vst;

namespace {

constexpr double kDefaultTempo = 120.0;
constexpr double kIdleRate = 44100.0;
constexpr float kParameterSlack = 1e-4f;
constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;
constexpr int kController = 0xB0;
constexpr int kPitchBend = 0xE0;

// The library stays loaded for the whole test run, with one idle instance
// of its plug-in, as a host session keeps them: what instances share (the
// wave set) is then built once per sample rate rather than once per row.
struct ResidentProduct {
    PluginLibrary library;
    std::unique_ptr<PluginInstance> idle; // closed before the library unloads
    bool loaded = false;

    ResidentProduct()
    {
        loaded = library.load(MORVA_PLUGIN_FILE);
        AEffect* effect = loaded ? PluginInstance::create(library.preferredEntry()) : nullptr;
        if (effect == nullptr)
            return;
        idle = std::make_unique<PluginInstance>(effect);
        idle->start(kIdleRate, HostedProduct::kBlock);
    }
};

PluginLibrary* productLibrary()
{
    // Built on the first call and kept until the program ends; while the library is not loaded,
    // every call adds a failure and returns null.
    static ResidentProduct resident;
    if (!resident.loaded)
        ADD_FAILURE() << "cannot load " MORVA_PLUGIN_FILE ": " << resident.library.error();
    return resident.loaded ? &resident.library : nullptr;
}

} // namespace

namespace midi {

TimedMidi noteOn(double seconds, int key, int velocity)
{
    return {seconds, kNoteOn, key, velocity};
}

TimedMidi noteOff(double seconds, int key)
{
    return {seconds, kNoteOff, key, 0};
}

TimedMidi controller(double seconds, int number, int value)
{
    return {seconds, kController, number, value};
}

TimedMidi bend(double seconds, int value)
{
    // The 14-bit value is split into low and high 7 bits: 8192 gives data1 0 and data2 64.
    return {seconds, kPitchBend, value & 0x7F, (value >> 7) & 0x7F};
}

} // namespace midi

float normalizedFor(const HostParameter& parameter, int value)
{
    const double span = parameter.maximum - parameter.minimum;
    // A range of zero width maps every value to 0. Example: range 0..100, value 25, curve 0 gives
    // 0.25.
    double n = span >= 1.0 ? (value - parameter.minimum) / span : 0.0;
    const double c = parameter.curve;
    if (std::fabs(c) > 0.01)
        n = std::log(1.0 + (std::exp(c) - 1.0) * n) / c;
    return static_cast<float>(std::clamp(n, 0.0, 1.0));
}

HostedProduct::HostedProduct(double sampleRate, int hostBlock)
    : rate(sampleRate), block(std::clamp(hostBlock, 1, kBlock)), tempo(kDefaultTempo)
{
    PluginLibrary* library = productLibrary();
    if (library == nullptr)
        return;
    AEffect* effect = PluginInstance::create(library->preferredEntry());
    if (effect == nullptr || effect->numOutputs < 2) {
        ADD_FAILURE() << "the plug-in refused to start";
        return;
    }
    plugin = std::make_unique<PluginInstance>(effect);
    HostCallback::instance().setTransport(rate, tempo, 4, 4);
    plugin->start(rate, block);
    // The process level is raised after start and set back to 1 by the destructor.
    HostCallback::instance().setProcessLevel(2);
}

HostedProduct::~HostedProduct()
{
    HostCallback::instance().setProcessLevel(1);
}

void HostedProduct::set(const HostParameter& parameter, int value)
{
    if (!plugin)
        return;
    AEffect* effect = plugin->effect;
    const float wanted = normalizedFor(parameter, value);
    effect->setParameter(effect, parameter.index, wanted);
    const float taken = effect->getParameter(effect, parameter.index);
    // A readback more than 1e-4 off means the assumed range or curve does not match the plug-in;
    // the display text is added to the failure.
    if (std::fabs(taken - wanted) > kParameterSlack)
        ADD_FAILURE() << "parameter " << parameter.index << " set to " << value << " (normalised " << wanted
                      << ") reads back " << taken << " \"" << display(parameter.index) << "\"";
}

std::string HostedProduct::display(int index)
{
    return plugin ? plugin->text(effGetParamDisplay, index) : std::string();
}

Stereo HostedProduct::play(const std::vector<TimedMidi>& messages, double seconds)
{
    Stereo out;
    if (!plugin)
        return out;
    // Example: 0.5 s at 48000 Hz is 24000 frames, which is 93 blocks of 256 and a last one of 192.
    const long frames = std::lround(seconds * rate);
    out.left.reserve(static_cast<std::size_t>(frames));
    out.right.reserve(static_cast<std::size_t>(frames));
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    std::vector<TimedMidi> pending = messages;
    std::stable_sort(pending.begin(), pending.end(),
                     [](const TimedMidi& a, const TimedMidi& b) { return a.seconds < b.seconds; });
    std::size_t next = 0;
    HostCallback& host = HostCallback::instance();
    for (long done = 0; done < frames; done += block) {
        const int n = static_cast<int>(std::min<long>(block, frames - done));
        std::vector<VstMidiEvent> events;
        for (; next < pending.size(); ++next) {
            // Messages are placed at the nearest frame relative to this call. A message at or
            // after the end of the render is never sent, and one before its block (negative
            // seconds) goes at offset 0.
            const long frame = std::lround(pending[next].seconds * rate);
            if (frame >= done + n)
                break;
            const TimedMidi& m = pending[next];
            events.push_back(makeMidiEvent(m.status, m.data1, m.data2, static_cast<int>(std::max(0L, frame - done))));
        }
        // The position is set before each block so the time information matches the frames about
        // to be rendered; it carries on across calls.
        host.setPosition(static_cast<double>(position), true);
        plugin->processEvents(events);
        plugin->processReplacing(nullptr, outputs, n);
        out.left.insert(out.left.end(), left.begin(), left.begin() + n);
        out.right.insert(out.right.end(), right.begin(), right.begin() + n);
        position += n;
        plugin->dispatch(effIdle);
    }
    return out;
}

void HostedProduct::changeSampleRate(double newRate)
{
    if (!plugin)
        return;
    rate = newRate;
    HostCallback::instance().setTransport(rate, tempo, 4, 4);
    // Mains are switched off around the rate change, and the transport is updated first so the
    // host reports the new rate.
    plugin->dispatch(effMainsChanged, 0, 0);
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    plugin->dispatch(effMainsChanged, 0, 1);
}

void HostedProduct::setTempo(double bpm)
{
    tempo = bpm;
    HostCallback::instance().setTransport(rate, tempo, 4, 4);
}

std::vector<unsigned char> HostedProduct::chunk(bool program)
{
    return plugin ? copyChunk(*plugin, program) : std::vector<unsigned char>();
}

bool HostedProduct::restore(const std::vector<unsigned char>& data, bool program)
{
    if (!plugin || data.empty())
        return false;
    // The plug-in gets a writable copy of the bytes, not the caller's buffer.
    std::vector<unsigned char> copy = data;
    const VstIntPtr taken =
        plugin->dispatch(effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(copy.size()), copy.data());
    return taken > 0;
}
