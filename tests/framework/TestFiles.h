// Files for the tuning and module-file tests: written and read through the
// plug-in's own file layer, named per test in the working folder and removed
// again afterwards.
#pragma once

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "foundation/File.h"

class ScopedTestFile {
public:
    // The name joins a fixed prefix, the pointer width in bits and a random number below
    // 100000000, so 32- and 64-bit runs in one working folder use different files.
    explicit ScopedTestFile(const std::string& extension)
    {
        std::random_device device;
        name = "morva_set_test_" + std::to_string(sizeof(void*) * 8) + "_" + std::to_string(device() % 100000000u) +
               extension;
    }
    // Removes the file even if it was never written; std::remove then only fails.
    ~ScopedTestFile() { std::remove(name.c_str()); }
    ScopedTestFile(const ScopedTestFile&) = delete;
    ScopedTestFile& operator=(const ScopedTestFile&) = delete;

    const std::string& path() const { return name; }
    bool write(const std::string& bytes) const { return write(std::vector<unsigned char>(bytes.begin(), bytes.end())); }
    bool write(const std::vector<unsigned char>& bytes) const
    {
        File_c file;
        if (!file.open(name, false, true))
            return false;
        // An empty vector counts as written once the file opens, without calling write.
        const bool ok = bytes.empty() || file.write(bytes.data(), static_cast<int>(bytes.size()));
        file.close();
        return ok;
    }
    std::vector<unsigned char> read() const
    {
        std::vector<unsigned char> bytes;
        File_c file;
        if (!file.open(name, true, true))
            return bytes;
        unsigned char buffer[4096];
        // Reads 4096-byte chunks until read returns 0 or less. A file that cannot be opened gives
        // an empty vector, just as an empty file does.
        for (int n; (n = file.read(buffer, sizeof buffer)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        return bytes;
    }

private:
    std::string name;
};
