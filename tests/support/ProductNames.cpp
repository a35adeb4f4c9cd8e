/*
 * Builds product names unique per run and per call, and keeps strings alive until the process
 * exits.
 */
#include "support/ProductNames.h"

#include <atomic>
#include <list>
#include <mutex>
#include <random>

std::string uniqueProductName(const char* family, const char* base)
{
    // Drawn once per process, so every name of one run shares it while the counter separates
    // instances.
    static const std::string token = std::to_string(std::random_device{}() % 100000000u);
    static std::atomic<int> counter{0};
    std::string name =
        std::string(family) + std::to_string(sizeof(void*) * 8) + "_" + token + "_" + std::to_string(++counter);
    if (base != nullptr)
        name += std::string("_") + base;
    return name;
}

const char* keepForProcess(const std::string& text)
{
    static std::mutex mutex;
    // A list never moves its elements, so pointers handed out earlier stay valid after later
    // pushes.
    static std::list<std::string> kept;
    std::lock_guard<std::mutex> guard(mutex);
    kept.push_back(text);
    return kept.back().c_str();
}
