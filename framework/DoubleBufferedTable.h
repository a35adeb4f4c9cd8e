// DoubleBufferedTable: a table of N floats that one thread replaces as a
// whole while other threads read it. A reader never waits and always sees
// one complete table: it reads the published copy inside read(), which
// marks that copy as in use. The writer fills the other copy, waiting (on
// its own thread) only for readers still inside that copy from before the
// last swap, and then publishes it with one atomic store.
//
// One writer at a time: the owner serialises publish(). Readers may run on
// any thread, the audio thread too (no lock, no allocation).
#pragma once

#include <atomic>
#include <thread>

template <int N> class DoubleBufferedTable {
public:
    DoubleBufferedTable() = default;
    DoubleBufferedTable(const DoubleBufferedTable&) = delete;
    DoubleBufferedTable& operator=(const DoubleBufferedTable&) = delete;

    // fn(values) on the published table (null before the first publish);
    // returns what fn returns. The table stays unchanged while fn runs.
    template <class Fn> auto read(Fn&& fn) const
    {
        for (;;) {
            const int i = current.load(std::memory_order_acquire);
            if (i < 0)
                return fn(static_cast<const float*>(nullptr));
            readers[i].fetch_add(1);
            // Still the published copy now that it is marked: the writer
            // cannot start on it before this reader leaves.
            if (current.load() == i) {
                auto result = fn(static_cast<const float*>(copies[i]));
                readers[i].fetch_sub(1, std::memory_order_release);
                return result;
            }
            readers[i].fetch_sub(1, std::memory_order_release);
        }
    }

    // Makes values[0..N-1] the published table.
    void publish(const float* values)
    {
        const int next = current.load() == 0 ? 1 : 0;
        while (readers[next].load() != 0)
            std::this_thread::yield();
        for (int i = 0; i < N; ++i)
            copies[next][i] = values[i];
        current.store(next);
    }

private:
    float copies[2][N] = {};
    std::atomic<int> current{-1};
    mutable std::atomic<int> readers[2] = {};
};
