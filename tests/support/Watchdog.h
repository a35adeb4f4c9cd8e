// Watchdog: ends the test program with a failure when a threaded test is
// still running after its limit. A deadlock then fails the test that caused
// it, by name, instead of hanging the run until the test driver's timeout.
//
//   const Watchdog watchdog("AutomationMeetsLoads", std::chrono::seconds(240));
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds limit);
    // Dismisses it.
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void watch(std::chrono::seconds limit);

    const std::string what;
    std::mutex mutex;
    std::condition_variable wake;
    bool dismissed = false;
    std::thread thread;
};
