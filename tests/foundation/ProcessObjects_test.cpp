/*
 * Checks the process-wide objects: the two shared locks, the trace log reached through gloLog(),
 * and the shared random sequence. TraceRecorder installs itself as the log's listener for its
 * lifetime and records each trace as where|what. That lets the test see the log's calls without
 * anything being written to disk.
 */
#include "foundation/ProcessObjects.h"
#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

class TraceRecorder : public TraceListener_i {
public:
    TraceRecorder() { gloLog().setListener(this); }
    // Clearing the listener keeps the log from pointing at a destroyed recorder.
    ~TraceRecorder() override { gloLog().setListener(nullptr); }
    void trace(const char* where, const char* what) override { lines.push_back(std::string(where) + "|" + what); }
    std::vector<std::string> lines;
};

TEST(ProcessObjects, SharedLocksExistAndStay)
{
    Lock_c* shared = sSharedLock;
    Lock_c* wave = sWaveLock;
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(wave, nullptr);
    EXPECT_NE(shared, wave);
    EXPECT_EQ(shared, sSharedLock.get());
    EXPECT_TRUE(sWaveLock->lock());
    sWaveLock->unlock();
}

TEST(ProcessObjects, TraceLogPathFollowsItsNameAndWritesNothing)
{
    GloLog_c& log = gloLog();
    EXPECT_EQ(log.getName(), "unknown");
    // The log path is built from the name as C:\temp\<name>_ErrLog.txt.
    EXPECT_EQ(log.getPath().getText(), "C:\\temp\\unknown_ErrLog.txt");

    log.setName("synth");
    EXPECT_EQ(log.getPath().getText(), "C:\\temp\\synth_ErrLog.txt");
    // Restores the default name, because the log object is shared by every test in the process.
    log.setName("unknown");

    {
        TraceRecorder recorder;
        log.log("Synth::close()", "");
        // Null where and what are recorded as empty strings.
        log.log(nullptr, nullptr);
        EXPECT_EQ(recorder.lines, (std::vector<std::string>{"Synth::close()|", "|"}));
    }
    log.log("after", "listener gone");
    // Logging with no listener creates no file at the log path.
    EXPECT_EQ(log.getPath().exists(), 0);
}

TEST(Random, ClassicSequenceWithFifteenBitRange)
{
    const struct {
        unsigned seed;
        std::vector<int> values;
    } cases[] = {
        {1, {16838, 5758, 10113, 17515, 31051}},
        {12345, {21468, 9988, 22117, 3498}},
        {0xFFFFFFFFu, {15929, 4409, 9862}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        // Each seed restarts the sequence, so the values after it are fixed, and each one lies in
        // 0..32767.
        morvaSrand(c.seed);
        for (int expected : c.values)
            EXPECT_EQ(morvaRand(), expected);
    }
    EXPECT_EQ(kMorvaRandMax, 32767);
}

TEST(Random, TwoThreadsShareOneSequence)
{
    constexpr int kPerThread = 20000;
    morvaSrand(7);
    std::vector<int> single(2 * kPerThread);
    for (int& v : single)
        v = morvaRand();

    morvaSrand(7);
    std::vector<int> a(kPerThread), b(kPerThread);
    // Both threads draw from one shared state, so together they must yield exactly the 40000
    // values one thread would, in some order. Sorting both lists compares them as multisets.
    std::thread ta([&] { std::generate(a.begin(), a.end(), morvaRand); });
    std::thread tb([&] { std::generate(b.begin(), b.end(), morvaRand); });
    ta.join();
    tb.join();
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    std::sort(single.begin(), single.end());
    EXPECT_EQ(a, single);
}

} // namespace
