// For calls that must not block (a save onto a FIFO that nobody reads would
// otherwise wait for ever): when the guarded scope has not ended after a
// generous limit, the test program ends with a message instead of hanging
// until the test run's own time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class HangGuard {
public:
    static constexpr std::chrono::seconds kLimit{30};

    explicit HangGuard(std::string what)
        : watcher([this, what = std::move(what)] {
              std::unique_lock<std::mutex> lock(mutex);
              if (!ended.wait_for(lock, kLimit, [this] { return done; })) {
                  std::fprintf(stderr, "blocked: %s\n", what.c_str());
                  std::abort();
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        ended.notify_all();
        watcher.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watcher;
};
