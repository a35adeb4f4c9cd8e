// vsthost validate, threads: the host's user-interface thread calls the
// plug-in (parameters, texts, idle, program names, chunks) while its audio
// thread renders, as every host does. A watchdog ends the process when
// either thread stops making progress, since a plug-in that deadlocks would
// otherwise hang the run.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "StateTools.h"
#include "Validator.h"

using namespace vst;

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
constexpr auto kStallLimit = std::chrono::seconds(20);

// Ends the process when the counters stop moving for kStallLimit.
class Watchdog {
public:
    Watchdog(const char* name, const std::atomic<long>& a, const std::atomic<long>& b)
        : thread([this, name, &a, &b] { watch(name, a, b); })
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

private:
    void watch(const char* name, const std::atomic<long>& a, const std::atomic<long>& b)
    {
        std::unique_lock<std::mutex> guard(mutex);
        long lastA = -1;
        long lastB = -1;
        while (!wake.wait_for(guard, kStallLimit, [this] { return done; })) {
            if (a.load() == lastA || b.load() == lastB) {
                std::printf("FAIL %s: no progress for 20 s (a deadlock?)\n", name);
                std::fflush(stdout);
                std::_Exit(3);
            }
            lastA = a.load();
            lastB = b.load();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread thread;
};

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
    v.run("threads/host-calls-while-rendering", [&v] {
        std::string why;
        auto instance = v.makeInstance(kRate, kBlock, why);
        if (!instance)
            return why;
        const long blocks = v.options.quick ? 400 : 4000;
        std::atomic<long> rendered{0};
        std::atomic<long> steps{0};
        std::atomic<bool> stop{false};
        OutputStats stats;
        std::string fault;
        {
            Watchdog watchdog("threads/host-calls-while-rendering", rendered, steps);
            std::thread audio([&] {
                for (long b = 0; !stop.load(); ++b) {
                    std::vector<VstMidiEvent> events;
                    if (b % 16 == 0)
                        events.push_back(makeMidiEvent(0x90, 48 + static_cast<int>(b / 16 % 24), 100, 11));
                    if (b % 16 == 10)
                        events.push_back(makeMidiEvent(0x80, 48 + static_cast<int>(b / 16 % 24), 0, 7));
                    instance->render(kBlock, events, stats, nullptr, false);
                    ++rendered;
                }
            });
            std::mt19937 random(static_cast<unsigned>(v.random()));
            for (long step = 0; rendered.load() < blocks && fault.empty(); ++step) {
                fault = userInterfaceStep(*instance, step, random);
                ++steps;
            }
            stop.store(true);
            audio.join();
        }
        if (fault.empty())
            fault = stats.fault();
        if (fault.empty()) {
            OutputStats after;
            instance->render(kBlock, {makeMidiEvent(0xB0, 123, 0)}, after);
            fault = after.fault();
        }
        return fault;
    });
}

} // namespace

void addThreadChecks(Validator& v)
{
    addConcurrencyCheck(v);
}
