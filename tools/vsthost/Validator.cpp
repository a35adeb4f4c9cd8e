/*
 * Runs the validation suite's checks and drives each plug-in instance under test. Validator::run
 * calls a check, turns an empty or non-empty reason into a PASS or FAIL line, and counts both for
 * finish, which prints the summary and picks the exit code; runOnInstance first gets a started
 * ValidatedInstance from makeInstance. ValidatedInstance::render fills fresh output buffers with a
 * poison NaN, hands events over, calls processReplacing and has judge count every sample into the
 * caller's OutputStats. The free helpers compare kept outputs and probe text opcodes through
 * sentinel-filled buffers.
 */
#include "Validator.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>

#include "HostCallback.h"
#include "SampleCheck.h"

using namespace vst;

namespace {

// A quiet NaN with a payload no arithmetic produces: a frame that still holds
// it was not written.
constexpr std::uint32_t kPoisonBits = 0x7FC5A5A5u;
constexpr int kGuardFrames = 16;
constexpr double kTempo = 120.0;

// Builds the float from its bit pattern with memcpy; since a NaN never compares equal, the poison
// is later recognised by its bits, not its value.
float poison()
{
    float value;
    std::memcpy(&value, &kPoisonBits, sizeof value);
    return value;
}

// A NaN counts as unwritten only when its bits are exactly the poison's; any other NaN is the
// plug-in's. Only normal samples feed peak and runaway, so zeros, denormals and non-finite values
// never move the peak.
void judge(const float* samples, int frames, OutputStats& stats)
{
    for (int i = 0; i < frames; ++i) {
        const float sample = samples[i];
        switch (classifySample(sample)) {
        case SampleKind::NotANumber:
            if (sampleBits(sample) == kPoisonBits)
                ++stats.unwritten;
            else
                ++stats.nans;
            break;
        case SampleKind::Infinite:
            ++stats.infinities;
            break;
        case SampleKind::Denormal:
            ++stats.denormals;
            break;
        case SampleKind::Normal:
            stats.peak = std::max(stats.peak, static_cast<double>(std::fabs(sample)));
            if (std::fabs(sample) > ValidatedInstance::kRunawayLevel)
                ++stats.runaway;
            break;
        case SampleKind::Zero:
            break;
        }
    }
}

} // namespace

// ---- OutputStats ----

bool OutputStats::clean() const
{
    // Frames and peak are not faults, so loud but finite, fully written output passes.
    return nans == 0 && infinities == 0 && denormals == 0 && unwritten == 0 && runaway == 0 && overruns == 0;
}

std::string OutputStats::fault() const
{
    std::string text;
    // Non-zero counts are joined with commas: 3 NaNs and 2 unwritten frames give "3 NaN samples, 2
    // samples not written".
    auto note = [&](long count, const char* what) {
        if (count > 0)
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    };
    note(nans, "NaN samples");
    note(infinities, "infinite samples");
    note(denormals, "denormal samples");
    note(unwritten, "samples not written");
    note(runaway, "samples beyond +60 dBFS");
    note(overruns, "guard samples past a buffer's end overwritten");
    return text;
}

// ---- ValidatedInstance ----

ValidatedInstance::ValidatedInstance(PluginLibrary& library, double rate, int maxBlock)
    : sampleRate(rate), blockSize(maxBlock)
{
    // If no effect is created, plugin stays null and valid() reports false, which makeInstance
    // turns into a failed check.
    AEffect* effect = PluginInstance::create(library.preferredEntry());
    if (effect == nullptr)
        return;
    plugin = std::make_unique<PluginInstance>(effect);
    // Negative channel counts are clamped to zero so they can size the vectors in render.
    outputCount = std::max(0, effect->numOutputs);
    inputCount = std::max(0, effect->numInputs);
    // The transport is set and attached for this effect before start, so it is in place when the
    // plug-in first runs.
    transport.set(rate, kTempo, 4, 4);
    HostCallback::instance().attachTransport(effect, &transport);
    plugin->start(rate, maxBlock);
}

ValidatedInstance::~ValidatedInstance()
{
    close();
}

// The effect pointer is read before plugin->close so the transport can be detached afterwards;
// reset leaves plugin null, so the destructor's call after an explicit close does nothing more.
void ValidatedInstance::close()
{
    if (plugin) {
        const AEffect* effect = plugin->effect;
        plugin->close();
        HostCallback::instance().attachTransport(effect, nullptr);
    }
    plugin.reset();
}

void ValidatedInstance::setTempo(double tempo)
{
    transport.set(sampleRate, tempo, 4, 4);
}

// Resets the tempo to kTempo, so a value from setTempo does not survive. Processing stops and
// mains go off before the rate and block size change, then mains go on and processing restarts.
void ValidatedInstance::reconfigure(double newRate, int maxBlock)
{
    sampleRate = newRate;
    blockSize = maxBlock;
    transport.set(newRate, kTempo, 4, 4);
    HostCallback::instance().setBlockSize(maxBlock);
    plugin->dispatch(effStopProcess);
    plugin->dispatch(effMainsChanged, 0, 0);
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(newRate));
    plugin->dispatch(effSetBlockSize, 0, maxBlock);
    plugin->dispatch(effMainsChanged, 0, 1);
    plugin->dispatch(effStartProcess);
}

void ValidatedInstance::render(int frames, EventList* events, OutputStats& stats, BlockOutput* kept, bool idleAfter)
{
    HostCallback& host = HostCallback::instance();
    // Every other block (the first one included), buffers end in guard frames
    // that must stay poisoned; the others are exactly as long as the block,
    // for the address sanitizer.
    const bool guarded = (blockCounter++ % 2) == 0;
    // With frames 512, a guarded block's buffers hold 528 floats and an unguarded one's 512;
    // negative frames count as 0.
    const auto length = static_cast<std::size_t>(std::max(frames, 0) + (guarded ? kGuardFrames : 0));
    std::vector<std::vector<float>> outputs(static_cast<std::size_t>(outputCount),
                                            std::vector<float>(length, poison()));
    std::vector<std::vector<float>> inputs(static_cast<std::size_t>(inputCount), std::vector<float>(length, 0.0f));
    // At least one slot each, so data() is never null for a plug-in without inputs or outputs.
    std::vector<float*> outputPointers(std::max<std::size_t>(outputs.size(), 1), nullptr);
    std::vector<float*> inputPointers(std::max<std::size_t>(inputs.size(), 1), nullptr);
    for (std::size_t c = 0; c < outputs.size(); ++c)
        outputPointers[c] = outputs[c].data();
    for (std::size_t c = 0; c < inputs.size(); ++c)
        inputPointers[c] = inputs[c].data();

    // The transport reports the block's starting position; position advances only after
    // processing.
    transport.setPosition(static_cast<double>(position), true);
    // Events reach the plug-in before processReplacing within the same level-2 span; the level
    // goes back to 1 once the block is done.
    host.setProcessLevel(2);
    if (events != nullptr && !events->empty())
        plugin->dispatch(effProcessEvents, 0, 0, events->build());
    plugin->processReplacing(inputPointers.data(), outputPointers.data(), frames);
    host.setProcessLevel(1);

    for (const auto& channel : outputs) {
        judge(channel.data(), std::max(frames, 0), stats);
        // Only guarded buffers have frames past the block; each guard float whose bits are no
        // longer the poison is one overrun.
        for (std::size_t i = static_cast<std::size_t>(std::max(frames, 0)); i < channel.size(); ++i)
            stats.overruns += sampleBits(channel[i]) != kPoisonBits ? 1 : 0;
    }
    stats.frames += std::max(frames, 0);
    // Left is channel 0 and right is channel 1, or channel 0 again for a mono plug-in;
    // makeInstance rejects plug-ins without outputs, so outputs[0] exists.
    if (kept != nullptr && frames > 0) {
        kept->left.insert(kept->left.end(), outputs[0].begin(), outputs[0].begin() + frames);
        const auto& right = outputs.size() > 1 ? outputs[1] : outputs[0];
        kept->right.insert(kept->right.end(), right.begin(), right.begin() + frames);
    }
    position += std::max(frames, 0);
    if (idleAfter)
        idle();
}

// The events are copied into an EventList that lives only for this call.
void ValidatedInstance::render(int frames, const std::vector<VstMidiEvent>& events, OutputStats& stats,
                               BlockOutput* kept, bool idleAfter)
{
    EventList list;
    for (const VstMidiEvent& event : events)
        list.add(event);
    render(frames, &list, stats, kept, idleAfter);
}

// Splits the time into blocks of blockSize with a shorter last one: 1.0 second at 44100 Hz with
// blockSize 512 gives 86 blocks of 512 and one of 68.
void ValidatedInstance::renderSilence(double seconds, OutputStats& stats, BlockOutput* kept)
{
    const long total = std::lround(seconds * sampleRate);
    for (long done = 0; done < total; done += blockSize)
        render(static_cast<int>(std::min<long>(blockSize, total - done)), nullptr, stats, kept);
}

void ValidatedInstance::idle()
{
    plugin->dispatch(effIdle);
    plugin->dispatch(effEditIdle);
}

// ---- Validator ----

Validator::Validator(PluginLibrary& lib, const ValidateOptions& opts) : library(lib), options(opts), random(opts.seed)
{
}

// Only std::exception is caught and turned into the failure reason. stdout is flushed after each
// result so the line is out before the next check starts.
void Validator::run(const std::string& name, const Check& check)
{
    // Should the plug-in bring the process down, the log says where.
    std::fprintf(stderr, "validate: running %s\n", name.c_str());
    std::fflush(stderr);
    std::string reason;
    try {
        reason = check();
    } catch (const std::exception& error) {
        reason = std::string("exception: ") + error.what();
    }
    if (reason.empty()) {
        ++passed;
        std::printf("PASS %s\n", name.c_str());
    } else {
        ++failed;
        std::printf("FAIL %s: %s\n", name.c_str(), reason.c_str());
    }
    std::fflush(stdout);
}

void Validator::runOnInstance(const std::string& name, double rate, int maxBlock, const InstanceCheck& check)
{
    // Capturing check by reference holds because run calls the lambda before returning. The
    // instance is destroyed, and so closed, when the lambda ends, whether the check returns or
    // throws.
    run(name, [this, rate, maxBlock, &check] {
        std::string why;
        auto instance = makeInstance(rate, maxBlock, why);
        return instance ? check(*instance) : why;
    });
}

int Validator::finish()
{
    // Exit code is 0 only when no check failed; the seed is printed so a run can be repeated.
    const int total = passed + failed;
    if (failed == 0)
        std::printf("summary: %d of %d checks passed (seed %u)\n", passed, total, options.seed);
    else
        std::printf("summary: %d of %d checks failed (seed %u)\n", failed, total, options.seed);
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

// Validity is tested before outputs, so a plug-in that did not start reports that rather than
// having no outputs.
std::unique_ptr<ValidatedInstance> Validator::makeInstance(double rate, int maxBlock, std::string& why)
{
    auto instance = std::make_unique<ValidatedInstance>(library, rate, maxBlock);
    if (!instance->valid()) {
        why = "the plug-in refused to start";
        return nullptr;
    }
    if (instance->outputs() < 1) {
        why = "the plug-in has no outputs";
        return nullptr;
    }
    return instance;
}

// ---- Shared helpers ----

std::string formatText(const char* format, ...)
{
    // Text longer than 511 characters is truncated; vsnprintf still terminates the buffer.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Only normal samples count, so NaN, infinite or denormal output is never sound. Scanning stops at
// the shorter channel and a negative from starts at 0.
long firstSound(const BlockOutput& output, long from, float level)
{
    const long frames = static_cast<long>(std::min(output.left.size(), output.right.size()));
    for (long i = std::max(0L, from); i < frames; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (classifySample(output.left[at]) == SampleKind::Normal && std::fabs(output.left[at]) > level)
            return i;
        if (classifySample(output.right[at]) == SampleKind::Normal && std::fabs(output.right[at]) > level)
            return i;
    }
    return -1;
}

// Every sample must classify as zero, so denormals break silence; an empty span such as from >= to
// is silent.
bool silentSpan(const BlockOutput& output, long from, long to)
{
    const long frames = static_cast<long>(std::min(output.left.size(), output.right.size()));
    for (long i = std::max(0L, from); i < std::min(to, frames); ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (classifySample(output.left[at]) != SampleKind::Zero || classifySample(output.right[at]) != SampleKind::Zero)
            return false;
    }
    return true;
}

std::string checkHostText(PluginInstance& plugin, VstInt32 opcode, VstInt32 index, VstIntPtr value, std::size_t cap,
                          VstIntPtr* result)
{
    constexpr std::size_t kTextBuffer = 512;
    constexpr unsigned char kSentinel = 0xA7;
    unsigned char buffer[kTextBuffer];
    std::memset(buffer, kSentinel, sizeof buffer);
    const VstIntPtr answer = plugin.dispatch(opcode, index, value, buffer);
    if (result != nullptr)
        *result = answer;
    // With cap 23, bytes 24 to 511 must still hold the sentinel; bytes 0 to 23 hold the text and
    // its terminator.
    for (std::size_t i = cap + 1; i < kTextBuffer; ++i) {
        if (buffer[i] != kSentinel)
            return formatText("opcode %d index %d wrote byte %zu, past its cap of %zu characters", opcode, index, i,
                              cap);
    }
    // A zero among the first cap + 1 bytes passes; without one, the answer passes only if those
    // bytes are all still the sentinel, meaning nothing was written.
    if (std::memchr(buffer, 0, cap + 1) != nullptr)
        return "";
    const bool untouched = std::all_of(buffer, buffer + cap + 1, [](unsigned char b) { return b == kSentinel; });
    if (!untouched)
        return formatText("opcode %d index %d left its text unterminated within %zu characters", opcode, index, cap);
    return "";
}

std::string checkParameterTexts(PluginInstance& plugin, VstInt32 index)
{
    // Stops at the first fault, in the order name, label, display.
    std::string fault = checkHostText(plugin, effGetParamName, index, 0, kNameCap);
    if (fault.empty())
        fault = checkHostText(plugin, effGetParamLabel, index, 0, kTextCap);
    if (fault.empty())
        fault = checkHostText(plugin, effGetParamDisplay, index, 0, kTextCap);
    return fault;
}

long firstDifferentFrame(const BlockOutput& a, const BlockOutput& b)
{
    const std::size_t frames = std::min({a.left.size(), a.right.size(), b.left.size(), b.right.size()});
    for (std::size_t f = 0; f < frames; ++f) {
        // Bit patterns are compared, so identical NaNs match while 0.0 and -0.0 differ.
        if (sampleBits(a.left[f]) != sampleBits(b.left[f]) || sampleBits(a.right[f]) != sampleBits(b.right[f]))
            return static_cast<long>(f);
    }
    const bool sameLength = a.left.size() == b.left.size() && a.right.size() == b.right.size();
    // Matching frames with differing lengths yield the shorter length: 100 identical frames
    // against 120 gives 100.
    return sameLength ? -1 : static_cast<long>(frames);
}

void appendOutput(BlockOutput& a, const BlockOutput& b)
{
    a.left.insert(a.left.end(), b.left.begin(), b.left.end());
    a.right.insert(a.right.end(), b.right.begin(), b.right.end());
}
