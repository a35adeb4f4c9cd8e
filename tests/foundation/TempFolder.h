// A fresh folder under the system's temporary folder for one test, removed
// with everything in it afterwards, and the helpers to fill it.
#pragma once

#include "foundation/Path.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// Goes through the UTF-8 form of the native path, so names outside ASCII reach Path_c as UTF-8
// bytes.
inline Path_c toPath(const std::filesystem::path& native)
{
    const std::u8string text = native.u8string();
    return Path_c(std::string(reinterpret_cast<const char*>(text.data()), text.size()));
}

class TempFolder {
public:
    TempFolder()
    {
        // canonical resolves any links in the temporary folder's path, so root and every path
        // derived from it are in resolved form.
        const auto base = std::filesystem::canonical(std::filesystem::temp_directory_path());
        // The random number keeps parallel test processes apart; on a collision create_directories
        // does not fail, and the existing folder would be shared.
        root = base / ("morva-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(root);
    }
    ~TempFolder()
    {
        // The error_code overload keeps the destructor from throwing when removal fails; whatever
        // is left stays behind.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // Copying is deleted because each copy's destructor would remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    Path_c path() const { return toPath(root); }
    Path_c path(const std::string& relative) const { return toPath(root / relative); }
    const std::filesystem::path& native() const { return root; }

    // Creates any missing parent folders first so nested names work, and writes in binary mode so
    // the content lands byte for byte, replacing an existing file.
    void file(const std::string& relative, const std::string& content = "x") const
    {
        std::filesystem::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << content;
    }
    void folder(const std::string& relative) const { std::filesystem::create_directories(root / relative); }

private:
    std::filesystem::path root;
};
