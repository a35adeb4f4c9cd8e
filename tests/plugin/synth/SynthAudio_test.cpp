// The audio thread's side of the plug-in core: host buffers, the output
// check, the block render's order and its processor state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <xmmintrin.h>

#include "SynthFixture.h"
#include "plugin/synth/HostKind.h"
#include "support/AllocationCounter.h"

using namespace vst;
using namespace synthtest;

namespace {

// Block length in frames for every buffer here. Tests that pass fewer frames check only that many
// leading samples.
constexpr int kBlock = 128;
// Buffers are prefilled with NaN because NaN compares unequal to everything, so any sample the
// block fails to write breaks an `== 0.0f` check.
const float kNan = std::numeric_limits<float>::quiet_NaN();

using SynthAudio = SynthTest;

// The instance is started and a note is held, so only the frame count can stop the block from
// writing. Both the replacing path and the accumulating process path must return without touching
// the buffers.
TEST_F(SynthAudio, ZeroOrNegativeFramesLeaveTheHostBuffersAlone)
{
    Instance instance(productName());
    instance.start();
    instance.sendNote(60, 100);
    // Zero, a small negative and a large negative count, each against freshly filled buffers.
    for (int frames : {0, -1, -4096}) {
        SCOPED_TRACE(frames);
        HostBuffers buffers(kBlock, 0.5f);
        instance.render(buffers, frames);
        instance.effect()->process(instance.effect(), nullptr, buffers.channels(), frames);
        EXPECT_TRUE(buffers.all(0.5f));
    }
    // Six calls with non-positive counts add nothing to the processed-frame counter.
    EXPECT_EQ(instance.synth().getFramesProcessed(), 0);
}

TEST_F(SynthAudio, BeforeMainsOnTheOutputsAreExactlyZero)
{
    Instance instance(productName());
    // NaN fill: before mains on, every output sample must still be overwritten with exact zeros,
    // not merely left alone.
    HostBuffers buffers(kBlock, kNan);
    instance.render(buffers, kBlock);
    EXPECT_TRUE(buffers.all(0.0f));
    // Opened, rate set, not yet resumed: still silent.
    instance.dispatch(effOpen);
    instance.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    instance.sendNote(60, 100);
    // The first render zeroed the buffers, so they are refilled with NaN to prove the second block
    // writes zeros again.
    buffers.fill(kNan);
    instance.render(buffers, kBlock);
    EXPECT_TRUE(buffers.all(0.0f));
}

TEST_F(SynthAudio, AnIdleBlockStillWritesSilenceOverWhatTheHostLeft)
{
    // Nothing sounds and nothing is queued: the engine skips the block, the
    // host's buffers must still come back silent, at every block size.
    Instance instance(productName());
    instance.start();
    HostBuffers buffers(kBlock, kNan);
    // Odd sizes (1, 127) as well as full and partial blocks. The buffers stay kBlock long, so only
    // the first `frames` samples belong to the block.
    for (int frames : {kBlock, 1, 32, kBlock - 1}) {
        SCOPED_TRACE(frames);
        buffers.fill(kNan);
        instance.render(buffers, frames);
        EXPECT_TRUE(
            std::all_of(buffers.left.begin(), buffers.left.begin() + frames, [](float x) { return x == 0.0f; }));
        EXPECT_TRUE(
            std::all_of(buffers.right.begin(), buffers.right.begin() + frames, [](float x) { return x == 0.0f; }));
    }
}

TEST_F(SynthAudio, EachBlockWritesTheHostBuffersOfThatBlockOnly)
{
    // The host's left and right buffers block by block: kept for a few
    // blocks, alternating, a third pair, only the right one changing. The
    // bus writes into this block's buffers and no others, and each output's
    // unchanged flag tells whether its pointer is the last block's.
    Instance instance(productName());
    instance.start();
    instance.sendNote(69, 127);
    HostBuffers buffers[3] = {HostBuffers(kBlock), HostBuffers(kBlock), HostBuffers(kBlock)};
    struct Block {
        int left, right;
    };
    // Indices into `buffers` for each block's left and right pointers. For example, {2,0} after
    // {2,2} keeps the left pointer and changes the right one.
    const Block blocks[] = {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {0, 0},
                            {1, 1}, {1, 1}, {2, 2}, {2, 0}, {2, 0}, {2, 1}, {2, 1}};
    // No rendered sample can equal 7, so a buffer still all kMark after the block was not touched.
    constexpr float kMark = 7.0f;
    const auto marked = [](const std::vector<float>& v) {
        return std::all_of(v.begin(), v.end(), [](float x) { return x == kMark; });
    };
    // Counts as written when the peak lies strictly between 0.1 and 1.0. Silence fails, and so
    // does a leftover mark of 7.
    const auto written = [](const std::vector<float>& v) {
        float peak = 0.0f;
        for (float x : v)
            peak = std::max(peak, std::fabs(x));
        return peak > 0.1f && peak < 1.0f;
    };
    // Starts at -1 so the first block reports both pointers as changed.
    Block last = {-1, -1};
    for (const Block& block : blocks) {
        SCOPED_TRACE(testing::Message() << "left " << block.left << " right " << block.right);
        // All three pairs are re-marked before every block, so a write left over from an earlier
        // block cannot pass for this block's write.
        for (HostBuffers& b : buffers)
            b.fill(kMark);
        float* channels[2] = {buffers[block.left].left.data(), buffers[block.right].right.data()};
        instance.effect()->processReplacing(instance.effect(), nullptr, channels, kBlock);
        for (int i = 0; i < 3; ++i) {
            // Only the buffer this block selected for each side may carry signal. The other pairs
            // must still hold the mark.
            EXPECT_EQ(i == block.left ? written(buffers[i].left) : marked(buffers[i].left), true) << i;
            EXPECT_EQ(i == block.right ? written(buffers[i].right) : marked(buffers[i].right), true) << i;
        }
        EXPECT_EQ(instance.synth().getOutputPointer(0), channels[0]);
        EXPECT_EQ(instance.synth().getOutputPointer(1), channels[1]);
        // The flag compares against the previous block's pointer. With {2,0} after {2,2}, output 0
        // reports unchanged and output 1 reports changed.
        EXPECT_EQ(instance.synth().isOutputPointerUnchanged(0), block.left == last.left);
        EXPECT_EQ(instance.synth().isOutputPointerUnchanged(1), block.right == last.right);
        last = block;
    }
}

TEST_F(SynthAudio, TheBlockLeavesFlushToZeroAndDenormalsAreZeroSet)
{
    Instance instance(productName());
    instance.start();
    // The caller's MXCSR is saved and restored after the block, so later tests run in the original
    // floating-point mode.
    const unsigned saved = _mm_getcsr();
    // Clears the flush-to-zero (0x8000) and denormals-are-zero (0x0040) bits, so that finding them
    // set afterwards shows the block itself set them.
    _mm_setcsr(saved & ~0x8040u);
    HostBuffers buffers(kBlock);
    instance.render(buffers, kBlock);
    // Read before restoring, to capture the mode the block left behind.
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(after & 0x8040u, 0x8040u);
}

TEST_F(SynthAudio, EachBlockAsksTheHostsTimeWithTheTimeSignatureBit)
{
    Instance instance(productName());
    instance.start();
    // Drops calls made during start-up, so only the three blocks' time queries are counted.
    host.clearCalls();
    HostBuffers buffers(kBlock);
    for (int block = 0; block < 3; ++block)
        instance.render(buffers, kBlock);
    const std::vector<HostCallRecord> calls = host.callsOf(audioMasterGetTime, instance.effect());
    // Exactly one time query per block.
    ASSERT_EQ(calls.size(), 3u);
    for (const HostCallRecord& call : calls)
        EXPECT_EQ(call.value, 1027 | 0x2000);
}

TEST_F(SynthAudio, TheHostTempoBecomesTheProcessTempo)
{
    Instance instance(productName());
    instance.start();
    HostBuffers buffers(kBlock);
    struct Row {
        double tempo;
        VstInt32 flags;
        double expected;
    };
    // Rows run in order, one block each, and a refused row keeps the previous tempo. The 90
    // without the valid flag, and 0.5 and infinity with it, all leave 140 in place until 120 is
    // accepted.
    const Row rows[] = {
        {140.0, kVstTempoValid, 140.0}, {90.0, 0, 140.0}, // not valid: ignored
        {0.5, kVstTempoValid, 140.0},   {std::numeric_limits<double>::infinity(), kVstTempoValid, 140.0},
        {120.0, kVstTempoValid, 120.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tempo);
        host.timeInfo.tempo = row.tempo;
        host.timeInfo.flags = row.flags;
        instance.render(buffers, kBlock);
        // Exact comparison: an accepted tempo is passed on unchanged.
        EXPECT_EQ(instance.synth().getTempo(), row.expected);
    }
}

// Records queued before a block run before any instrument renders: a note
// queued as a process command sounds from the block's first frame.
TEST_F(SynthAudio, QueuedProcessCommandsRunBeforeTheInstrumentsRender)
{
    Instance instance(productName());
    instance.start();
    HostBuffers buffers(kBlock);
    // A first block with nothing queued, so the queued record is the only change in the next
    // block.
    instance.render(buffers, kBlock);
    CmdRecord note;
    note.code = kCmdNote;
    note.midi[0] = 0x90;
    note.midi[1] = 81; // 880 Hz: the first frames already move
    note.midi[2] = 127;
    // The push must succeed for the block to have something to run.
    ASSERT_TRUE(instance.synth().getProcessQueue().push(note, kPushAppend));
    instance.render(buffers, kBlock);
    EXPECT_NE(buffers.left[1], 0.0f);
    // A sine starting at frame 0 is zero at sample 0, so sample 1 is checked. Its expected value
    // is kLevel·sin(2π·880/44100), one sample step into the note, which holds only if the note
    // started at the block's first frame.
    EXPECT_NEAR(buffers.left[1], SineVoice::kLevel * std::sin(6.283185307179586 * 880.0 / 44100.0), 1e-4);
    // The block drained the queue.
    EXPECT_EQ(instance.synth().getProcessQueue().count(), 0);
}

TEST_F(SynthAudio, ProcessAddsToTheHostBuffers)
{
    Instance instance(productName());
    instance.start();
    HostBuffers buffers(kBlock, 0.5f);
    instance.effect()->process(instance.effect(), nullptr, buffers.channels(), kBlock);
    // A silent block adds nothing: the 0.5 fill survives unchanged.
    EXPECT_TRUE(buffers.all(0.5f));
    instance.sendNote(69, 127);
    instance.effect()->process(instance.effect(), nullptr, buffers.channels(), kBlock);
    // The note's sine is summed onto the constant 0.5, so the peak is 0.5 plus the voice level.
    EXPECT_NEAR(buffers.peak(), 0.5f + SineVoice::kLevel, 0.01f);
}

TEST_F(SynthAudio, TheOutputCheckKeepsConnectedPairsAndAtLeastOnePair)
{
    struct Row {
        const char* name;
        int stereo;
        int mono;
        std::set<int> unconnected;
        int host; // kHostUnknown or a kind that skips the check
        int expectedStereo;
        int expectedMono;
    };
    // Outputs are numbered pairs first, then monos. For "second pair cut" (2 pairs, 1 mono),
    // output 3 belongs to the pair 2–3, so that pair is dropped, giving 1 and 1. For "mono cut" (1
    // pair, monos 2 and 3), output 3 drops one mono. Cutting output 0 also drops the monos, and at
    // least one pair always remains.
    const Row rows[] = {
        {"all connected", 2, 1, {}, kHostUnknown, 2, 1},
        {"second pair cut", 2, 1, {3}, kHostUnknown, 1, 1},
        {"first pair cut, restored", 1, 0, {1}, kHostUnknown, 1, 0},
        {"first pair cut, monos after it too", 2, 2, {0}, kHostUnknown, 1, 0},
        {"mono cut", 1, 2, {3}, kHostUnknown, 1, 1},
        {"nothing connected", 2, 2, {0, 1, 2, 3, 4, 5}, kHostUnknown, 1, 0},
        {"Cubase keeps the layout", 2, 1, {3}, kHostCubase, 2, 1},
        {"Live keeps the layout", 2, 1, {3}, kHostLive, 2, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.unconnectedOutputs = row.unconnected;
        // The host kind follows from the product name the test host reports. "TestHost" is the
        // unknown kind that runs the check.
        host.product = row.host == kHostCubase ? "Cubase" : row.host == kHostLive ? "Live" : "TestHost";
        SynthConfig config = testConfig(productName(row.name));
        config.stereoOutputs = row.stereo;
        config.monoOutputs = row.mono;
        auto* synth = new TestSynth(&SynthTestHost::callback, config);
        AEffect* effect = synth->getAeffect();
        // Mains on (value 1) precedes the first replacing block, where the check runs.
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        host.clearCalls();
        // Six NaN-filled channels cover the largest layout, 2·2+2.
        std::vector<std::vector<float>> channels(6, std::vector<float>(kBlock, kNan));
        float* pointers[6];
        for (int i = 0; i < 6; ++i)
            pointers[i] = channels[static_cast<std::size_t>(i)].data();
        effect->processReplacing(effect, nullptr, pointers, kBlock);
        EXPECT_EQ(synth->getStereoOutputs(), row.expectedStereo);
        EXPECT_EQ(synth->getMonoOutputs(), row.expectedMono);
        // For "second pair cut", numOutputs becomes 2·1+1 = 3.
        EXPECT_EQ(effect->numOutputs, 2 * row.expectedStereo + row.expectedMono);
        const bool skipped = row.host != kHostUnknown;
        // Pin queries appear only for the unknown host. The Cubase and Live rows make none.
        EXPECT_EQ(host.callsOf(audioMasterPinConnected, effect).empty(), skipped);
        // Every configured output was cleared, and the check runs once.
        for (int i = 0; i < 2 * row.stereo + row.mono && i < 2 * row.expectedStereo + row.expectedMono; ++i)
            EXPECT_EQ(channels[static_cast<std::size_t>(i)][0], 0.0f) << i;
        host.clearCalls();
        // A second block makes no pin queries: the check runs once after mains on.
        effect->processReplacing(effect, nullptr, pointers, kBlock);
        EXPECT_TRUE(host.callsOf(audioMasterPinConnected, effect).empty());
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    // The shared host's state is restored for the tests that follow.
    host.unconnectedOutputs.clear();
    host.product = "TestHost";
}

TEST_F(SynthAudio, AnInstrumentOutputBeyondTheLayoutMovesToTheFirstOutput)
{
    // Outputs 2 and 3, the second stereo pair, are unconnected, so the check cuts the layout to
    // one pair.
    host.unconnectedOutputs = {2, 3};
    SynthConfig config = testConfig(productName());
    config.stereoOutputs = 2;
    TestSynth* synth = new TestSynth(&SynthTestHost::callback, config);
    AEffect* effect = synth->getAeffect();
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    // Instrument 0's output setting 1 names the second pair, which the check is about to remove.
    synth->getSynGloIns().setValue(0, SynGloIns_c::kOutput, 1);
    ASSERT_EQ(synth->getSynGloIns().getValue(0, SynGloIns_c::kOutput), 1);
    // First output 2 is the left channel of that same removed pair.
    synth->instrument.setFirstOutput(2);
    HostBuffers buffers(kBlock);
    // Four pointers; the second pair aliases the first pair's buffers.
    float* pointers[4] = {buffers.left.data(), buffers.right.data(), buffers.left.data(), buffers.right.data()};
    effect->processReplacing(effect, nullptr, pointers, kBlock);
    EXPECT_EQ(synth->getStereoOutputs(), 1);
    // After the block, both the setting and the first output point back to output 0.
    EXPECT_EQ(synth->getSynGloIns().getValue(0, SynGloIns_c::kOutput), 0);
    EXPECT_EQ(synth->instrument.getFirstOutput(), 0);
    // The editor redraw and the host's display update wait for the idle drain.
    synth->takeCalls();
    effect->dispatcher(effect, effIdle, 0, 0, nullptr, 0.0f);
    // The editor redraw shows up only after effIdle, since takeCalls emptied the list just before.
    EXPECT_TRUE(synth->called("redrawAll"));
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    host.unconnectedOutputs.clear();
}

TEST_F(SynthAudio, NothingIsAllocatedOnTheAudioPathAfterStartUp)
{
    Instance instance(productName());
    instance.start();
    HostBuffers a(kBlock);
    HostBuffers b(kBlock);
    // A first block is rendered outside the count, so work done on the first render does not count
    // against the audio path.
    instance.render(a, kBlock);
    std::size_t allocations = 0;
    // Forty blocks. Every eighth block sends a note-on at frame `block % kBlock` (for example
    // frame 16 on block 16), and block%8==4 sends a velocity-0 note at frame 3.
    for (int block = 0; block < 40; ++block) {
        // Notes through MIDI and through the process queue, alternating buffers.
        if (block % 8 == 0)
            instance.sendNote(60 + block / 8, 100, block % kBlock);
        if (block % 8 == 4)
            instance.sendNote(60 + block / 8 - 1, 0, 3);
        CmdRecord note;
        note.code = kCmdNote;
        note.midi[0] = 0x90;
        // A different pitch each block, 40 to 79, pushed through the process queue.
        note.midi[1] = static_cast<std::uint8_t>(40 + block);
        note.midi[2] = 80;
        instance.synth().getProcessQueue().push(note, kPushAppend);
        // Only the render below falls inside the counter's window.
        AllocationCounter counter;
        // Alternating buffers also changes both output pointers on every block.
        instance.render(block % 2 == 0 ? a : b, kBlock);
        allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    // Buffer a carries sound, so the counted blocks did real rendering.
    EXPECT_GT(a.peak(), 0.0f);
}

// While a bank is loaded the audio thread renders nothing; the loader sees
// no block in progress once its flag is up.
TEST_F(SynthAudio, NoBlockRendersWhileTheLoadingFlagIsUp)
{
    Instance instance(productName());
    instance.start();
    instance.sendNote(60, 100);
    HostBuffers buffers(kBlock, kNan);
    // With the flag up, waitForRenderIdle must report that no block is in progress.
    instance.synth().setLoading(true);
    EXPECT_TRUE(instance.synth().waitForRenderIdle());
    instance.render(buffers, kBlock);
    // The block writes zeros over the NaN fill and counts no frames.
    EXPECT_TRUE(buffers.all(0.0f));
    EXPECT_EQ(instance.synth().getFramesProcessed(), 0);
    instance.synth().setLoading(false);
    // The note sent before loading still sounds once the flag is down, and the counter now holds
    // exactly this one block.
    instance.render(buffers, kBlock);
    EXPECT_GT(buffers.peak(), 0.0f);
    EXPECT_EQ(instance.synth().getFramesProcessed(), kBlock);
}

} // namespace
