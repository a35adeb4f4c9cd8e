// vsthost validate: the suite's runner and what its checks share. A check is
// a named function that returns an empty text when it passes and the reason
// when it fails; the runner prints "PASS name" or "FAIL name: reason".
// ValidatedInstance drives one plug-in instance the way a careful host does:
// fresh output buffers of exactly the block's length for every call,
// poisoned so that a frame the plug-in leaves unwritten shows, every sample
// judged, the idle calls between blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HostCallback.h"
#include "HostEvents.h"
#include "PluginInstance.h"
#include "PluginLibrary.h"

struct ValidateOptions {
    bool quick = false;
    unsigned seed = 1;
};

// What the samples of one or more blocks showed.
struct OutputStats {
    long frames = 0;
    long nans = 0;
    long infinities = 0;
    long denormals = 0;
    long unwritten = 0; // frames still holding the poison
    long runaway = 0;   // finite samples beyond kRunawayLevel
    long overruns = 0;  // guard words past a buffer's end that changed
    double peak = 0.0;

    bool clean() const;
    // Empty when every sample was sound, else what went wrong.
    std::string fault() const;
};

// One block's output kept for a check that looks at it (left and right).
struct BlockOutput {
    std::vector<float> left;
    std::vector<float> right;
};

class ValidatedInstance {
public:
    static constexpr float kRunawayLevel = 1000.0f;

    // Creates and starts an instance (open, rate, block size, mains on, start process).
    ValidatedInstance(PluginLibrary& library, double sampleRate, int maxBlock);
    ~ValidatedInstance();
    ValidatedInstance(const ValidatedInstance&) = delete;
    ValidatedInstance& operator=(const ValidatedInstance&) = delete;

    bool valid() const { return plugin != nullptr && plugin->effect != nullptr; }
    PluginInstance& instance() { return *plugin; }
    vst::AEffect& effect() { return *plugin->effect; }
    int outputs() const { return outputCount; }
    double rate() const { return sampleRate; }

    // Mains off, a new rate and maximum block size, mains on.
    void reconfigure(double newRate, int maxBlock);
    // The tempo the instance's time-info queries report.
    void setTempo(double tempo);
    // Hands events over, renders frames and judges the output; keeps the
    // output in kept when given. Idles afterwards unless told not to.
    void render(int frames, EventList* events, OutputStats& stats, BlockOutput* kept = nullptr, bool idle = true);
    void render(int frames, const std::vector<vst::VstMidiEvent>& events, OutputStats& stats,
                BlockOutput* kept = nullptr, bool idle = true);
    // Silent blocks of maxBlock frames for the given time.
    void renderSilence(double seconds, OutputStats& stats, BlockOutput* kept = nullptr);
    // effIdle and effEditIdle, as the host's user-interface thread calls them.
    void idle();

    float get(vst::VstInt32 index) { return effect().getParameter(&effect(), index); }
    void set(vst::VstInt32 index, float value) { effect().setParameter(&effect(), index, value); }
    // Closes the instance (stop, mains off, effClose).
    void close();

    long long position = 0;

private:
    // The instance's own transport: instances rendered on parallel threads
    // do not share one.
    HostTransport transport;
    std::unique_ptr<PluginInstance> plugin;
    double sampleRate;
    int blockSize;
    int outputCount = 0;
    int inputCount = 0;
    unsigned blockCounter = 0;
};

class Validator {
public:
    using Check = std::function<std::string()>;
    using InstanceCheck = std::function<std::string(ValidatedInstance&)>;

    Validator(PluginLibrary& library, const ValidateOptions& options);

    // Runs a check and prints its line.
    void run(const std::string& name, const Check& check);
    // Runs a check on a fresh started instance (see makeInstance); a plug-in
    // that refuses to start fails the check.
    void runOnInstance(const std::string& name, double rate, int maxBlock, const InstanceCheck& check);
    // Prints the summary; the process exit code.
    int finish();

    PluginLibrary& library;
    const ValidateOptions options;
    std::mt19937 random;

    // A started instance at the rate and maximum block size; null (reason in
    // why) when the plug-in refuses.
    std::unique_ptr<ValidatedInstance> makeInstance(double rate, int maxBlock, std::string& why);
    // Seconds to render for a case: short in quick mode.
    double seconds(double full, double quick) const { return options.quick ? quick : full; }

private:
    int passed = 0;
    int failed = 0;
};

// The suite's groups of checks, one per source file.
void addLifecycleChecks(Validator& v);
void addAudioChecks(Validator& v);
void addParameterChecks(Validator& v);
void addProgramChecks(Validator& v);
void addStateChecks(Validator& v);
void addInstanceChecks(Validator& v);
void addMidiChecks(Validator& v);
void addDispatcherChecks(Validator& v);
void addThreadChecks(Validator& v);

// Helpers the groups share.
std::string formatText(const char* format, ...);
// The frame of the first sample of either channel from `from` on whose
// magnitude exceeds level, or -1.
long firstSound(const BlockOutput& output, long from, float level = 0.0f);
// True when frames [from, to) of both channels are exactly 0.0.
bool silentSpan(const BlockOutput& output, long from, long to);
// The caps on texts the product promises (characters before the terminator).
constexpr std::size_t kNameCap = 32;
constexpr std::size_t kTextCap = 23;                             // labels and displays
constexpr std::size_t kProgramNameCap = vst::kVstMaxProgNameLen; // the interface's buffer
// A text opcode through a sentinel-filled buffer: empty when the answer is
// terminated within cap characters (or nothing was written) and nothing
// past cap + 1 bytes changed; else what went wrong. The opcode's answer goes
// to result when given.
std::string checkHostText(PluginInstance& plugin, vst::VstInt32 opcode, vst::VstInt32 index, vst::VstIntPtr value,
                          std::size_t cap, vst::VstIntPtr* result = nullptr);
// Name, label and display of a parameter index against their caps.
std::string checkParameterTexts(PluginInstance& plugin, vst::VstInt32 index);
// The first frame at which two outputs differ in any bit (or in length), or -1.
long firstDifferentFrame(const BlockOutput& a, const BlockOutput& b);
// Appends b to a.
void appendOutput(BlockOutput& a, const BlockOutput& b);
