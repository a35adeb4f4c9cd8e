// Lock_c: the plug-in's one lock, an unnamed recursive system mutex. lock()
// gives up after kLockWaitMs instead of blocking for ever; tryLock() never
// waits. Callers decide what a failed lock means.
#pragma once

#include <cstdint>

class Lock_c {
public:
    static constexpr std::uint32_t kLockWaitMs = 5000;

    // On failure the handle stays null and "Mutex Creation failed" is traced.
    Lock_c();
    virtual ~Lock_c();
    Lock_c(const Lock_c&) = delete;
    Lock_c& operator=(const Lock_c&) = delete;

    // True when acquired within kLockWaitMs (an abandoned mutex counts).
    bool lock();
    // True when the mutex was free and is now held.
    bool tryLock();
    void unlock();
    bool isValid() const { return handle != nullptr; }

private:
    void* handle = nullptr;
};

// Holds a Lock_c for a scope when it could be taken; a null lock or a failed
// wait leaves isHeld() false and nothing to release.
class LockHolder_c {
public:
    enum class Wait { Timed, None };
    explicit LockHolder_c(Lock_c* lock, Wait wait = Wait::Timed);
    ~LockHolder_c();
    LockHolder_c(const LockHolder_c&) = delete;
    LockHolder_c& operator=(const LockHolder_c&) = delete;
    bool isHeld() const { return held != nullptr; }

private:
    Lock_c* held = nullptr;
};
