// Loads against the audio thread: a program, bank or module load hands the
// engine over between blocks, and the output check of the block after a
// bank load waits until the load is done.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "StateFixture.h"
#include "foundation/SystemTime.h"
#include "framework/ModuleManager.h"

using namespace vst;

namespace statetest {
namespace {

constexpr int kFrames = 64;
constexpr std::uint32_t kLongBlockMs = 100;
constexpr std::uint32_t kPatienceMs = 5000;
// Marks the thread whose block the host holds up.
thread_local bool tStuckThread = false;

void renderBlock(Plugin& plugin)
{
    std::vector<float> left(kFrames);
    std::vector<float> right(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    plugin.effect->processReplacing(plugin.effect, nullptr, outputs, kFrames);
}

using LoadHandOver = StateTest;

// Each load starts while a block is being rendered (the block asks the host
// for the time, and the host takes its time to answer); the program's values
// are set only after that block has ended.
TEST_F(LoadHandOver, LoadsWaitForTheBlockInProgress)
{
    struct Row {
        const char* name;
        std::function<VstIntPtr(Plugin&, const std::vector<unsigned char>&, const std::vector<unsigned char>&)> load;
    };
    TempFolder folder;
    const Row rows[] = {
        {"program chunk", [](Plugin& p, const auto& program, const auto&) { return p.setChunk(program, true); }},
        {"bank chunk", [](Plugin& p, const auto&, const auto& bank) { return p.setChunk(bank, false); }},
        {"preset file",
         [&folder](Plugin& p, const auto& program, const auto&) {
             folder.write("preset.fxp", fxpFile("ZqRK", "preset", program));
             return static_cast<VstIntPtr>(p.synth.importPatch(0, folder.text("preset.fxp")));
         }},
        {"module paste",
         [](Plugin& p, const auto&, const auto&) {
             for (int command : {ModuleManager_c::kCopyA, ModuleManager_c::kPasteA})
                 p.synth.moduleFileDialog(&p.synth.programModule, 0, command, "Program");
             return VstIntPtr{1};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Plugin plugin(product(row.name));
        varyProgram(plugin.synth, 0, 3);
        const std::vector<unsigned char> program = plugin.getChunk(true);
        const std::vector<unsigned char> bank = plugin.getChunk(false);
        renderBlock(plugin);

        std::atomic<bool> inBlock{false};
        std::atomic<bool> slowBlock{true};
        host.onCall = [&](AEffect*, VstInt32 opcode) {
            if (opcode == audioMasterGetTime && slowBlock.exchange(false)) {
                inBlock.store(true);
                sleepMs(kLongBlockMs);
            }
        };
        int setWhileRendering = 0;
        int sets = 0;
        plugin.synth.onInitPrgSound = [&](int) {
            ++sets;
            setWhileRendering += plugin.synth.isRendering() ? 1 : 0;
        };
        std::thread audio([&] { renderBlock(plugin); });
        const std::uint32_t start = getMilliseconds();
        while (!inBlock.load() && getMilliseconds() - start < kPatienceMs)
            sleepMs(1);
        EXPECT_GT(row.load(plugin, program, bank), 0);
        audio.join();
        host.onCall = nullptr;
        plugin.synth.onInitPrgSound = nullptr;
        EXPECT_GT(sets, 0);
        EXPECT_EQ(setWhileRendering, 0);
    }
}

// A bank load clears the output check so that the next block runs it again;
// a block that comes while the load is still going renders nothing and
// leaves the check (which reads and writes the instruments' settings) for
// after the load.
TEST_F(LoadHandOver, TheOutputCheckAfterABankLoadWaitsForTheLoadToEnd)
{
    Plugin plugin(product());
    varyProgram(plugin.synth, 0, 5);
    const std::vector<unsigned char> bank = plugin.getChunk(false);
    renderBlock(plugin);
    ASSERT_TRUE(plugin.synth.isOutputCheckDone());

    std::atomic<int> checksDuringLoad{0};
    host.onCall = [&](AEffect*, VstInt32 opcode) {
        if (opcode == audioMasterPinConnected && plugin.synth.isLoading())
            checksDuringLoad.fetch_add(1);
    };
    int blocksDuringLoad = 0;
    plugin.synth.onInitPrgSound = [&](int) {
        // Inside the load, after the check was cleared: a block on the audio thread.
        std::thread(renderBlock, std::ref(plugin)).join();
        ++blocksDuringLoad;
    };
    EXPECT_GT(plugin.setChunk(bank, false), 0);
    plugin.synth.onInitPrgSound = nullptr;
    EXPECT_GT(blocksDuringLoad, 0);
    EXPECT_EQ(checksDuringLoad.load(), 0);
    EXPECT_FALSE(plugin.synth.isOutputCheckDone());

    renderBlock(plugin);
    host.onCall = nullptr;
    EXPECT_TRUE(plugin.synth.isOutputCheckDone());
}

// A block that does not end in time (its host does not answer) keeps the
// engine: a load that cannot take it over is refused and changes nothing,
// instead of going ahead beside the block; once the block has ended, the
// same load goes through.
TEST_F(LoadHandOver, ALoadThatCannotTakeTheEngineOverIsRefused)
{
    Plugin plugin(product());
    varyProgram(plugin.synth, 0, 3);
    const std::vector<unsigned char> program = plugin.getChunk(true);
    varyProgram(plugin.synth, 0, 4);
    const std::vector<unsigned char> before = plugin.rowState(2, 0);
    renderBlock(plugin);

    std::atomic<bool> inBlock{false};
    std::atomic<bool> release{false};
    host.onCall = [&](AEffect*, VstInt32 opcode) {
        if (opcode != audioMasterGetTime || !tStuckThread)
            return;
        inBlock = true;
        while (!release.load())
            sleepMs(5);
    };
    std::thread audio([&] {
        tStuckThread = true;
        renderBlock(plugin);
    });
    const std::uint32_t start = getMilliseconds();
    while (!inBlock.load() && getMilliseconds() - start < kPatienceMs)
        sleepMs(1);
    ASSERT_TRUE(inBlock.load());
    EXPECT_EQ(plugin.setChunk(program, true), 0) << "refused";
    EXPECT_TRUE(plugin.rowState(2, 0) == before) << "nothing read beside the block";
    release = true;
    audio.join();
    host.onCall = nullptr;
    EXPECT_GT(plugin.setChunk(program, true), 0);
    EXPECT_TRUE(plugin.rowState(2, 0) != before);
}

} // namespace
} // namespace statetest
