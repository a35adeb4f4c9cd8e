// The fixture of the program, chunk, preset-file and settings-service tests:
// StateSynth instances driven through their AEffect record, a host that logs
// its calls, scripted message boxes and a temporary folder for preset files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "StateSynth.h"
#include "SynthTestHost.h"
#include "foundation/MsgBoxScript.h"

namespace statetest {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return root; }
    // The path of a file or folder inside, as the plug-in's paths hold it (UTF-8).
    std::string text(const std::filesystem::path& relative = {}) const;
    // Writes the bytes, creating the folders on the way.
    void write(const std::filesystem::path& relative, const std::vector<unsigned char>& bytes) const;
    std::vector<unsigned char> read(const std::filesystem::path& relative) const;
    bool exists(const std::filesystem::path& relative) const;

private:
    std::filesystem::path root;
};

std::string utf8(const std::filesystem::path& path);

// A section header as found in a chain.
struct ChainEntry {
    std::int32_t tag;
    std::int32_t size;
    std::int32_t order;
    std::size_t offset;
};
// The sections of a chain from its start; stops at the first that does not fit.
std::vector<ChainEntry> walkChain(const std::vector<unsigned char>& data);
std::string tagText(std::int32_t tag);

// One instance; the host's effClose ends it. The test acts as the host's
// user-interface thread and calls the core directly too: it holds the
// instance's user-interface lock throughout, so that the timer's service
// thread drains nothing behind its back.
class Plugin {
public:
    Plugin(const std::string& productName, int instruments = 1, bool start = true);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    vst::VstIntPtr dispatch(vst::VstInt32 opcode, vst::VstInt32 index = 0, vst::VstIntPtr value = 0,
                            void* ptr = nullptr, float opt = 0.0f);
    // A copy of the chunk the host would save; empty when there is none.
    std::vector<unsigned char> getChunk(bool program);
    vst::VstIntPtr setChunk(std::vector<unsigned char> data, bool program);
    // The section of one row's set as the plug-in writes it (the state of that row).
    std::vector<unsigned char> rowState(int row, int set);
    // Every host parameter's value, bit for bit.
    std::vector<std::uint32_t> hostValues();
    void idle() { dispatch(vst::effIdle); }

    StateSynth& synth;
    vst::AEffect* effect;

private:
    std::optional<Synth::UserInterfaceScope> userInterface;
};

// Sets every program parameter of a slot (program, voice and optional
// modules) to a value that differs from its default, varied by seed.
void varyProgram(StateSynth& synth, int slot, int seed);
// Sets the global module and the settings to non-default values.
void varyGlobals(StateSynth& synth, int seed);

// An FXP file as the published layout has it (written here, independently of the plug-in).
std::vector<unsigned char> fxpFile(const char (&id)[5], const std::string& name,
                                   const std::vector<unsigned char>& chunk);
// The chunk size field of a file made by fxpFile, replaced.
void setFxpChunkSize(std::vector<unsigned char>& file, std::uint32_t size);

class StateTest : public ::testing::Test {
protected:
    void TearDown() override;
    // A product name private to this process and test.
    std::string product(const char* suffix = "");

    synthtest::SynthTestHost host;
    MsgBoxScript_c boxes;

private:
    std::vector<std::string> names;
};

} // namespace statetest
