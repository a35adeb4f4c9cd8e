// Gives this test process a settings store of its own: a fresh folder under
// MORVA_SETTINGS_DIR (or the temporary folder), removed at the end, so that
// parallel runs of the native and sanitizer builds never share values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class SettingsFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* base = std::getenv("MORVA_SETTINGS_DIR");
        const std::filesystem::path parent = (base && *base) ? base : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(parent);
        std::string pattern = (parent / "foundation-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        setenv("MORVA_SETTINGS_DIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

private:
    std::string folder;
};

[[maybe_unused]] ::testing::Environment* const sSettingsFolder =
    ::testing::AddGlobalTestEnvironment(new SettingsFolderEnvironment);

} // namespace
