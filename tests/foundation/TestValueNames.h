// Registry value names private to one test process: the Windows builds share
// one Wine prefix (and so one registry) between parallel test runs.
#pragma once

#include <random>
#include <string>

inline std::string testValueName(const std::string& base)
{
    static const std::string token = std::to_string(std::random_device{}());
    return "MorvaTest_" + token + "_" + base;
}
