// PublishedBuffers: hands complete buffers from a writer to readers on
// other threads, and neither side ever waits. The writer fills a buffer that
// no reader can see, then publishes it; readers bracket their use of the
// published buffer with beginRead()/endRead(). A buffer that a publish
// replaced is retired: it is reused only after the writer has seen a moment
// with no read bracket open, so a reader never sees a buffer being written.
// When every spare buffer is still retired, the writer gets none and tries
// again later.
//
// One writer at a time: the owner serialises the writer calls (acquire,
// publish). Readers may run on any thread.
#pragma once

#include <atomic>
#include <memory>
#include <new>

template <class T, int N> class PublishedBuffers {
    static_assert(N >= 2, "a published buffer and at least one to fill");

public:
    PublishedBuffers()
    {
        for (std::unique_ptr<T>& buffer : buffers)
            buffer.reset(new (std::nothrow) T());
    }
    PublishedBuffers(const PublishedBuffers&) = delete;
    PublishedBuffers& operator=(const PublishedBuffers&) = delete;

    // Readers: a buffer returned by published() stays unchanged until the
    // endRead() of the bracket it was fetched in.
    void beginRead() const { readers.fetch_add(1); }
    void endRead() const { readers.fetch_sub(1); }
    // The buffer published last; null before the first publish.
    const T* published() const
    {
        const int index = current.load();
        return index < 0 ? nullptr : buffers[index].get();
    }

    // Writer: a buffer no reader can be in, or null when none is free now.
    T* acquire()
    {
        int index = findFree();
        if (index < 0 && readers.load() == 0) {
            // Nobody reads: whoever read a retired buffer has finished.
            for (bool& r : retired)
                r = false;
            index = findFree();
        }
        return index < 0 ? nullptr : buffers[index].get();
    }
    // Writer: makes an acquired buffer the published one.
    void publish(T* buffer)
    {
        for (int i = 0; i < N; ++i) {
            if (buffers[i].get() == buffer && buffer != nullptr) {
                const int previous = current.exchange(i);
                if (previous >= 0)
                    retired[previous] = true;
                return;
            }
        }
    }

private:
    int findFree() const
    {
        const int published = current.load();
        for (int i = 0; i < N; ++i) {
            if (i != published && !retired[i] && buffers[i])
                return i;
        }
        return -1;
    }

    std::unique_ptr<T> buffers[N];
    bool retired[N] = {}; // writer only
    std::atomic<int> current{-1};
    mutable std::atomic<int> readers{0};
};
