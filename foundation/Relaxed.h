// Relaxed<T>: one value that one thread writes while another reads it, such
// as a parameter the user-interface thread sets and the audio thread plays.
// Every load and store is a relaxed atomic access: well defined, never
// torn, ordering nothing else, and on x86 the very moves a plain value
// compiles to, so what the audio thread computes stays bit for bit the same.
// Values that must change together need a hand-over instead (a lock the
// audio thread only tries, or a block boundary).
#pragma once

#include <atomic>

template <class T> class Relaxed {
public:
    static_assert(std::atomic<T>::is_always_lock_free, "a relaxed value never takes a lock");

    constexpr Relaxed() noexcept : stored(T{}) {}
    constexpr explicit Relaxed(T v) noexcept : stored(v) {}
    Relaxed(const Relaxed& other) noexcept : stored(other.load()) {}
    Relaxed& operator=(const Relaxed& other) noexcept
    {
        store(other.load());
        return *this;
    }
    Relaxed& operator=(T v) noexcept
    {
        store(v);
        return *this;
    }

    operator T() const noexcept { return load(); }
    T load() const noexcept { return stored.load(std::memory_order_relaxed); }
    void store(T v) noexcept { stored.store(v, std::memory_order_relaxed); }

private:
    std::atomic<T> stored;
};
