// The notices for the host (a display to update, parameters automated) that
// the timer's idle drain gives while it holds the user-interface lock: kept,
// and given once the lock is released. A host may answer a notice under a
// lock of its own that its user-interface thread holds while its call into
// the plug-in waits for the user-interface lock; given under that lock, the
// notice and the call would wait for each other. What is kept is touched by
// the keeping thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "foundation/CurrentThread.h"

class HostNotices {
public:
    static constexpr int kKeptAutomation = 16;

    // The calling thread keeps its notices while the scope lives.
    class Keeping {
    public:
        explicit Keeping(HostNotices& notices)
            : notices(notices), outer(notices.keeper.exchange(currentThreadId(), std::memory_order_relaxed))
        {
        }
        ~Keeping() { notices.keeper.store(outer, std::memory_order_relaxed); }
        Keeping(const Keeping&) = delete;
        Keeping& operator=(const Keeping&) = delete;

    private:
        HostNotices& notices;
        std::uintptr_t outer;
    };

    bool isKeeping() const { return keeper.load(std::memory_order_relaxed) == currentThreadId(); }
    void keepDisplay() { displayKept = true; }
    // When the room is full, the newest takes the last one's place: the host
    // still learns the value a parameter ends at.
    void keepAutomation(int index, float value)
    {
        if (automationCount == kKeptAutomation)
            --automationCount;
        automation[automationCount++] = {index, value};
    }
    // Gives what was kept, in order and the display last, and forgets it.
    template <class Automate, class Display> void give(Automate automate, Display display)
    {
        for (int i = 0; i < automationCount; ++i)
            automate(automation[i].index, automation[i].value);
        automationCount = 0;
        if (std::exchange(displayKept, false))
            display();
    }

private:
    struct Automation {
        int index;
        float value;
    };

    std::atomic<std::uintptr_t> keeper{0};
    Automation automation[kKeptAutomation] = {};
    int automationCount = 0;
    bool displayKept = false;
};
