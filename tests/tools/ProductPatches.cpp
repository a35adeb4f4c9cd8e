/*
 * Helpers that put a fresh hosted instance into a known state for the sound tests. They set waves
 * and chorus through host parameters, write chunk settings, play a held note, make a temporary
 * tuning file, and start an instance with a stored controller assignment. Each chunk write runs
 * one read, edit, restore and read-back cycle, so every write is checked against what the plug-in
 * keeps.
 */
#include "ProductPatches.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ProductParameters.h"
#include "foundation/Registry.h"
#include "framework/ECS2.h"
#include "framework/FakeModuleHost.h"

namespace patch {

void oneWave(HostedProduct& product, int wave)
{
    for (const HostParameter& each : {host::kOsc1Wave1, host::kOsc2Wave1, host::kOsc1Wave2, host::kOsc2Wave2})
        product.set(each, wave);
    product.set(host::kChorusWet, 0);
}

void sines(HostedProduct& product)
{
    oneWave(product, host::kSine);
}

namespace {

template <typename Edit, typename Read> void editChunk(HostedProduct& product, Chunk chunk, Edit edit, Read readBack)
{
    const bool program = chunk == Chunk::Program;
    std::vector<unsigned char> data = product.chunk(program);
    // A failed ASSERT inside this helper only returns from the helper. The test is marked failed,
    // but the caller goes on.
    ASSERT_TRUE(edit(data)) << "no such entry in the chunk";
    ASSERT_TRUE(product.restore(data, program));
    // The chunk is fetched again after the restore, so readBack sees what the plug-in holds rather
    // than the edited copy.
    readBack(product.chunk(program));
}

} // namespace

void setInChunk(HostedProduct& product, Chunk chunk, const SectionEntry& entry, int value)
{
    editChunk(
        product, chunk, [&](std::vector<unsigned char>& data) { return setSectionValue(data, entry, value); },
        [&](const std::vector<unsigned char>& data) {
            std::int32_t held = 0;
            EXPECT_TRUE(sectionValue(data, entry, held) && held == value)
                << entry.tag << " holds " << held << " after " << value << " was restored";
        });
}

void setInChunk(HostedProduct& product, Chunk chunk, const SectionEntry& entry, const std::string& text)
{
    editChunk(
        product, chunk, [&](std::vector<unsigned char>& data) { return setSectionText(data, entry, text); },
        [&](const std::vector<unsigned char>& data) {
            std::string held;
            EXPECT_TRUE(sectionText(data, entry, held) && held == text)
                << entry.tag << " holds \"" << held << "\" after \"" << text << "\" was restored";
        });
}

Stereo holdNote(HostedProduct& product, int key, double hold, double total, int velocity)
{
    return product.play({midi::noteOn(0.0, key, velocity), midi::noteOff(hold, key)}, total);
}

TuningFile::TuningFile(const std::string& name, const std::vector<std::pair<int, double>>& noteCents)
    : file(std::filesystem::current_path() / name)
{
    std::ofstream out(file);
    out << "; " << name << "\n";
    for (const auto& [note, cents] : noteCents)
        out << "note " << note << " = " << cents << "\n";
}

TuningFile::~TuningFile()
{
    // The error_code overload swallows removal errors, so the destructor does not throw when the
    // file is already gone.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

namespace {
constexpr const char* kProductName = "Morva Free";
constexpr int kGloTuneBinding = 113;
constexpr int kChannel = 0;
constexpr int kInstrument = 0;
constexpr int kEveryGroup = 0;
} // namespace

std::unique_ptr<HostedProduct> startWithGloTuneController(double sampleRate)
{
    FakeModuleHost settingsHost;
    ParaSet_c* set = nullptr;
    ECS2_c assignments(&settingsHost, kProductName);
    assignments.bind(&settingsHost, nullptr);
    assignments.defineGlobalParas(set);
    assignments.assign(kChannel, kGloTuneController, kInstrument, kGloTuneBinding, ECS2_c::kForceNewSlot, kEveryGroup);
    EXPECT_TRUE(assignments.save()) << "the controller assignment could not be stored";
    // The instance must be created after save() and before the stored value is deleted, because it
    // reads the assignment as it starts. Deleting it afterwards leaves later instances at 440.0
    // Hz.
    auto product = std::make_unique<HostedProduct>(sampleRate);
    deleteRegValue(assignments.getValueName());
    return product;
}

} // namespace patch
