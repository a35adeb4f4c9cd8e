// Timer_c: a window-less timer that calls a plain callback with user data on
// the thread that started it. At most four timers hold one of the four
// process-wide slots at a time; a timer keeps its slot until destroyed, and a
// restart reuses it. Windows: real system timers, fired while the thread
// dispatches messages. POSIX: pumpTimers(), called from the host's idle
// calls (and tests), fires the due ones of the calling thread; a timer that
// no pump fires (a host that sends no idle calls) is fired by a service
// thread of the process's own, a little late at first (posix/Timer.cpp).
//
// Threads: instances on different user-interface threads share the slot
// table, which a lock guards; nothing runs under that lock. A slot is fired
// or serviced by one thread at a time, and a timer being stopped or
// destroyed waits until no other thread is inside its callback (a callback
// may stop or destroy its own timer).
#pragma once

#include <atomic>
#include <cstdint>

// The message code a timer callback receives (the system's timer message).
constexpr unsigned kTimerMessage = 0x0113;

class Timer_c {
public:
    using Callback = void (*)(void* userData, unsigned message, std::uintptr_t id, std::uint32_t time);
    static constexpr int kSlotCount = 4;
    static constexpr int kDefaultIntervalMs = 50;

    Timer_c();
    virtual ~Timer_c();
    Timer_c(const Timer_c&) = delete;
    Timer_c& operator=(const Timer_c&) = delete;

    // Starts (or restarts) calling back every intervalMs (at least 1); false
    // when no slot is free or the system refuses the timer.
    bool start(Callback newCallback, int intervalMs, void* newUserData);
    // Kills the system timer; the slot stays with this timer. On return no
    // other thread is inside the callback or enters it.
    void stop();
    // Calls the callback, when one is set.
    void fire(unsigned message, std::uintptr_t id, std::uint32_t time);

    // Safe from any thread.
    bool isRunning() const { return running.load(); }
    int getInterval() const { return interval; }
    std::uintptr_t getTimerId() const { return timerId; }

    // Audio thread: asks for a start with the last callback, interval and
    // data when the timer is not running. No system call, no slot table.
    void requestStart();
    // User-interface thread: acts on a pending request (pumpTimers() does
    // this for every timer that holds a slot and was started on its thread).
    void serviceStartRequest();
    // True when the timer was last started on that thread (currentThreadId()).
    bool isOwnedBy(std::uintptr_t thread) const;

    // The slots' timer procedures: fire the timer in the slot, if any.
    static void slotProc0(unsigned message, std::uintptr_t id, std::uint32_t time);
    static void slotProc1(unsigned message, std::uintptr_t id, std::uint32_t time);
    static void slotProc2(unsigned message, std::uintptr_t id, std::uint32_t time);
    static void slotProc3(unsigned message, std::uintptr_t id, std::uint32_t time);

private:
    static void fireSlot(int slot, unsigned message, std::uintptr_t id, std::uint32_t time);

    int interval = kDefaultIntervalMs;
    void* userData = nullptr;
    Callback callback = nullptr;
    std::atomic<bool> running{false};
    std::uintptr_t timerId = 0;
    int slot = -1;
    std::atomic<bool> startRequested{false};
    // The thread that last started it (0: never started).
    std::atomic<std::uintptr_t> owner{0};
};

// From every idle entry point (user-interface thread): serves the start
// requests of the timers started on the calling thread and, on POSIX, fires
// that thread's due timers.
void pumpTimers();
