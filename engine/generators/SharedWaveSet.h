// The process-wide wave sets: one built set per sample rate in use, shared
// by every wave source of the process and reference-counted. A set is built
// aside and becomes visible only when complete; once published it never
// changes, so a source can read it while another instance builds the set
// of a new rate. The last reference frees a set.
//
// acquire and release run on the thread that sets the sample rate or closes
// an instance, never on the audio thread; they serialise through the
// process-wide wave lock sWaveLock (waiting at most 5000 ms).
#pragma once

#include <functional>
#include <memory>

class SharedWaveSet {
public:
    // Fills a new set's kSetFloats floats; false when it cannot.
    using Builder = std::function<bool(float* out, float rate)>;

    // The set for `rate`, with a reference taken: an existing one, or one
    // built now with `build`. Null when the build fails, the set cannot be
    // allocated or the wave lock is not obtained in time.
    static SharedWaveSet* acquire(float rate, const Builder& build);
    // Drops a reference (null is fine); the last frees the set.
    static void release(SharedWaveSet* set);

    float getRate() const { return rate; }
    // Table of wave (clamped to 0..29) in zone (clamped to 0..24).
    const float* table(int zone, int wave) const;

    // Sets built and sets alive in this process (for tests and diagnostics).
    static int buildCount();
    static int liveCount();

private:
    explicit SharedWaveSet(float rate);

    float rate;
    std::unique_ptr<float[]> data;
    int references = 0;
    SharedWaveSet* next = nullptr;
};
