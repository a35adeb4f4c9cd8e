// AudioThreadProbe: counts what a thread does inside the plug-in's audio
// calls that an audio thread must never do: allocate from the heap, wait on
// a lock or a condition, sleep, open a file. A test opens a Scope around the
// calls it probes (processReplacing, processEvents, setParameter on its
// audio thread); a host callback made meanwhile opens a Pause, since the
// host's own work is not the plug-in's.
//
//   AudioThreadProbe::reset();
//   { AudioThreadProbe::Scope probe; effect->processReplacing(...); }
//   EXPECT_EQ(AudioThreadProbe::waits(), 0);
//
// Allocations are counted through the test's operator new (AllocationCounter);
// locks, sleeps and file opens through the system calls, which a probing test
// program interposes (AudioThreadInterposers.cpp: native Linux builds without
// sanitizers; elsewhere the counts stay 0 and isCounting() is false).
#pragma once

#include <cstddef>

class AudioThreadProbe {
public:
    // Probes the calling thread for its lifetime (scopes nest).
    class Scope {
    public:
        Scope() : outer(probing) { probing = 1; }
        ~Scope() { probing = outer; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        int outer;
    };
    // Stops probing the calling thread for its lifetime.
    class Pause {
    public:
        Pause() : outer(probing) { probing = 0; }
        ~Pause() { probing = outer; }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        int outer;
    };

    static void reset();
    static std::size_t allocations();
    static std::size_t waits();
    static std::size_t fileOpens();
    // True when this program counts locks, sleeps and file opens.
    static bool isCounting();

    // Called by the counting replacements.
    static bool isProbing();
    static void noteAllocation();
    static void noteWait();
    static void noteFileOpen();
    static void markCounting();

private:
    static inline thread_local int probing = 0;
};
