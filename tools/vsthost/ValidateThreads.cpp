// vsthost validate, threads: the host's user-interface thread calls the
// plug-in (parameters, texts, idle, program names, chunks, programs, rate and
// block size) while its audio thread renders and plays automation, as hosts do. A watchdog ends the process when
// either thread stops making progress, since a plug-in that deadlocks would
// otherwise hang the run.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "StateTools.h"
#include "Validator.h"

using namespace vst;

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
constexpr auto kStallLimit = std::chrono::seconds(20);

// Ends the process when any of the counters stops moving for kStallLimit.
class Watchdog {
public:
    Watchdog(const char* name, std::vector<const std::atomic<long>*> counters)
        : counters(std::move(counters)), thread([this, name] { watch(name); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            done = true;
        }
        wake.notify_all();
        thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void watch(const char* name)
    {
        std::unique_lock<std::mutex> guard(mutex);
        std::vector<long> last(counters.size(), -1);
        while (!wake.wait_for(guard, kStallLimit, [this] { return done; })) {
            for (std::size_t i = 0; i < counters.size(); ++i) {
                if (counters[i]->load() == last[i]) {
                    std::printf("FAIL %s: no progress for 20 s (a deadlock?)\n", name);
                    std::fflush(stdout);
                    std::_Exit(3);
                }
                last[i] = counters[i]->load();
            }
        }
    }

    std::vector<const std::atomic<long>*> counters;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread thread;
};

// The audio thread's side of a run: what it hands over before block b
// (events, and automation it sets itself, as hosts play it between blocks).
using AudioStep = std::function<void(long block, std::vector<VstMidiEvent>& events)>;
// One call of the user-interface thread's round; empty or what went wrong.
using UserInterfaceStep = std::function<std::string(long step)>;

// Renders blocks of kBlock on an audio thread (no idle calls there) while the
// calling thread, as the user-interface thread, takes its steps, until
// `blocks` blocks are done or a step fails; then judges every sample and a
// block after it all. A watchdog ends a run that stops making progress.
std::string againstRendering(ValidatedInstance& instance, const char* name, long blocks, const AudioStep& audioStep,
                             const UserInterfaceStep& userInterfaceStep)
{
    std::atomic<long> rendered{0};
    std::atomic<long> steps{0};
    std::atomic<bool> stop{false};
    OutputStats stats;
    std::string fault;
    {
        Watchdog watchdog(name, {&rendered, &steps});
        std::thread audio([&] {
            std::vector<VstMidiEvent> events;
            for (long b = 0; !stop.load(); ++b) {
                events.clear();
                audioStep(b, events);
                instance.render(kBlock, events, stats, nullptr, false);
                ++rendered;
            }
        });
        for (long step = 0; rendered.load() < blocks && fault.empty(); ++step) {
            fault = userInterfaceStep(step);
            ++steps;
        }
        stop.store(true);
        audio.join();
    }
    if (fault.empty())
        fault = stats.fault();
    if (fault.empty()) {
        OutputStats after;
        instance.render(kBlock, {makeMidiEvent(0xB0, 123, 0)}, after);
        fault = after.fault();
    }
    return fault;
}

// Notes: one every 16 blocks, released 10 blocks later.
void playNotes(long b, std::vector<VstMidiEvent>& events)
{
    if (b % 16 == 0)
        events.push_back(makeMidiEvent(0x90, 48 + static_cast<int>(b / 16 % 24), 100, 11));
    if (b % 16 == 10)
        events.push_back(makeMidiEvent(0x80, 48 + static_cast<int>(b / 16 % 24), 0, 7));
}

// One call of the user-interface thread's round; empty or what went wrong.
std::string userInterfaceStep(ValidatedInstance& instance, long step, std::mt19937& random)
{
    PluginInstance& plugin = instance.instance();
    const VstInt32 params = std::max(instance.effect().numParams, 1);
    const auto index = static_cast<VstInt32>(random() % static_cast<unsigned>(params));
    switch (step % 8) {
    case 0:
        instance.set(index, static_cast<float>(random() % 1001) / 1000.0f);
        return "";
    case 1: {
        const float value = instance.get(index);
        if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
            return formatText("getParameter(%d) is %g", index, static_cast<double>(value));
        return "";
    }
    case 2:
        return checkParameterTexts(plugin, index);
    case 3:
        instance.idle();
        return "";
    case 4:
        return checkHostText(plugin, effGetProgramNameIndexed,
                             static_cast<VstInt32>(random() % std::max(instance.effect().numPrograms, 1)), 0,
                             kProgramNameCap);
    case 5:
        if (step % 64 == 5) {
            const std::vector<unsigned char> chunk = copyChunk(plugin, true);
            std::vector<unsigned char> copy = chunk;
            plugin.dispatch(effSetChunk, 1, static_cast<VstIntPtr>(copy.size()), copy.data());
        }
        return "";
    case 6:
        if (step % 256 == 6) {
            std::vector<unsigned char> bank = copyChunk(plugin, false);
            plugin.dispatch(effSetChunk, 0, static_cast<VstIntPtr>(bank.size()), bank.data());
        }
        return "";
    default:
        plugin.dispatch(effGetProgram);
        return "";
    }
}

void addConcurrencyCheck(Validator& v)
{
    v.runOnInstance("threads/host-calls-while-rendering", kRate, kBlock, [&v](ValidatedInstance& instance) {
        std::mt19937 random(static_cast<unsigned>(v.random()));
        return againstRendering(instance, "threads/host-calls-while-rendering", v.options.quick ? 400 : 4000, playNotes,
                                [&](long step) { return userInterfaceStep(instance, step, random); });
    });
    // Automation played on the audio thread between blocks (most hosts do
    // so) while the user-interface thread sets parameters, picks programs
    // and loads program and bank chunks.
    v.runOnInstance("threads/automation-while-loading", kRate, kBlock, [&v](ValidatedInstance& instance) {
        const VstInt32 params = std::max(instance.effect().numParams, 1);
        const std::vector<unsigned char> bank = copyChunk(instance.instance(), false);
        std::mt19937 random(static_cast<unsigned>(v.random()));
        const auto automation = [&instance, params](long b, std::vector<VstMidiEvent>& events) {
            playNotes(b, events);
            for (int k = 0; k < 3; ++k)
                instance.set(static_cast<VstInt32>((b + 17 * k) % params), static_cast<float>(b % 101) / 100.0f);
        };
        return againstRendering(
            instance, "threads/automation-while-loading", v.options.quick ? 300 : 3000, automation, [&](long step) {
                PluginInstance& plugin = instance.instance();
                if (step % 16 == 0) {
                    std::vector<unsigned char> copy = step % 64 == 0 ? bank : copyChunk(plugin, true);
                    plugin.dispatch(effSetChunk, step % 64 == 0 ? 0 : 1, static_cast<VstIntPtr>(copy.size()),
                                    copy.data());
                } else if (step % 4 == 1) {
                    plugin.dispatch(effSetProgram, 0,
                                    static_cast<VstIntPtr>(random() % std::max(instance.effect().numPrograms, 1)));
                    instance.idle();
                } else {
                    instance.set(static_cast<VstInt32>(random() % static_cast<unsigned>(params)),
                                 static_cast<float>(random() % 1001) / 1000.0f);
                }
                return std::string();
            });
    });
    // A host that changes the sample rate or the block size, or stops and
    // starts the instance, while its audio thread renders.
    v.runOnInstance("threads/rate-changes-while-rendering", kRate, kBlock, [&v](ValidatedInstance& instance) {
        static constexpr float kRates[] = {48000.0f, 96000.0f, 22050.0f, 44100.0f};
        return againstRendering(instance, "threads/rate-changes-while-rendering", v.options.quick ? 200 : 1000,
                                playNotes, [&instance](long step) {
                                    PluginInstance& plugin = instance.instance();
                                    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, kRates[step % 4]);
                                    if (step % 3 == 1)
                                        plugin.dispatch(effSetBlockSize, 0, step % 2 == 0 ? kBlock : 2 * kBlock);
                                    if (step % 5 == 2) {
                                        plugin.dispatch(effMainsChanged, 0, 0);
                                        plugin.dispatch(effMainsChanged, 0, 1);
                                    }
                                    return std::string();
                                });
    });
}

// The notes instance i plays in block b.
std::vector<VstMidiEvent> parallelEvents(int i, long b)
{
    const int key = 50 + 4 * i;
    if (b % 12 == 0)
        return {makeMidiEvent(0x90, key, 100, 5 + i)};
    if (b % 12 == 8)
        return {makeMidiEvent(0x80, key, 0, 9)};
    return {};
}

// Instance 0 keeps its defaults at 44100 Hz and is recorded; instance 1 plays
// a random patch at 48000 Hz; instance 2 moves through sample rates, each
// change a mains cycle on its own thread, which makes and drops the process's
// shared wave sets while the others read theirs.
struct ParallelRun {
    static constexpr int kThreads = 3;
    std::unique_ptr<ValidatedInstance> instances[kThreads];
    OutputStats stats[kThreads];
    std::atomic<long> blocks[kThreads] = {};
    BlockOutput recorded;

    void play(int i, long count)
    {
        static constexpr double kRates[] = {48000.0, 96000.0, 22050.0, 44100.0, 192000.0};
        for (long b = 0; b < count; ++b) {
            if (i == 2 && b % 25 == 24)
                instances[i]->reconfigure(kRates[(b / 25) % 5], kBlock);
            instances[i]->render(kBlock, parallelEvents(i, b), stats[i], i == 0 ? &recorded : nullptr);
            ++blocks[i];
        }
    }
};

void addParallelInstanceCheck(Validator& v)
{
    v.run("threads/instances-on-parallel-threads", [&v] {
        ParallelRun run;
        const double rates[ParallelRun::kThreads] = {kRate, 48000.0, kRate};
        std::string why;
        for (int i = 0; i < ParallelRun::kThreads; ++i) {
            run.instances[i] = v.makeInstance(rates[i], kBlock, why);
            if (!run.instances[i])
                return why;
        }
        randomizeParameters(run.instances[1]->instance(), static_cast<unsigned>(v.random()));
        const long count = v.options.quick ? 300 : 3000;
        {
            Watchdog watchdog("threads/instances-on-parallel-threads",
                              {&run.blocks[0], &run.blocks[1], &run.blocks[2]});
            std::thread threads[ParallelRun::kThreads];
            for (int i = 0; i < ParallelRun::kThreads; ++i)
                threads[i] = std::thread([&run, i, count] { run.play(i, count); });
            for (std::thread& thread : threads)
                thread.join();
        }
        for (int i = 0; i < ParallelRun::kThreads; ++i) {
            if (!run.stats[i].fault().empty())
                return formatText("instance %d: %s", i, run.stats[i].fault().c_str());
        }
        // Instance 0 sounds as it does alone.
        auto solo = v.makeInstance(kRate, kBlock, why);
        if (!solo)
            return why;
        OutputStats stats;
        BlockOutput alone;
        for (long b = 0; b < count; ++b)
            solo->render(kBlock, parallelEvents(0, b), stats, &alone);
        const long frame = firstDifferentFrame(alone, run.recorded);
        if (frame >= 0)
            return formatText("instance 0 played differently beside instances on other threads than alone, from "
                              "frame %ld",
                              frame);
        return std::string(run.stats[0].peak > 0.0 ? "" : "instance 0 played no sound");
    });
}

} // namespace

void addThreadChecks(Validator& v)
{
    addConcurrencyCheck(v);
    addParallelInstanceCheck(v);
}
