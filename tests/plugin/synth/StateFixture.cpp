/*
 * Helpers for the state tests: a private temporary folder, a walker over chained sections, a
 * Plugin wrapper that drives one StateSynth through its AEffect dispatcher, value variers, and an
 * FXP writer independent of the plug-in. StateTest keeps every product name it hands out, so that
 * TearDown can delete the settings values stored under those names.
 */
#include "StateFixture.h"

#include <cstring>
#include <fstream>
#include <random>

#include "foundation/Registry.h"
#include "framework/ChunkSection.h"
#include "support/ProductNames.h"

using namespace vst;

namespace statetest {

std::string utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TempFolder::TempFolder()
{
    static std::random_device device;
    // The pointer width in bits (32 or 64) means 32- and 64-bit runs never share a folder, and the
    // random number separates runs, as in morva_state_64_123456.
    const std::string name = "morva_state_" + std::to_string(sizeof(void*) * 8) + "_" + std::to_string(device());
    root = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(root);
}

TempFolder::~TempFolder()
{
    // Errors are swallowed, so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string TempFolder::text(const std::filesystem::path& relative) const
{
    // An empty relative path yields root itself, because root / {} would append a trailing
    // separator.
    return utf8(relative.empty() ? root : root / relative);
}

void TempFolder::write(const std::filesystem::path& relative, const std::vector<unsigned char>& bytes) const
{
    const std::filesystem::path target = root / relative;
    // Missing parent folders are created first, and trunc replaces any existing file.
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> TempFolder::read(const std::filesystem::path& relative) const
{
    std::ifstream in(root / relative, std::ios::binary);
    // A file that cannot be opened reads as an empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempFolder::exists(const std::filesystem::path& relative) const
{
    return std::filesystem::exists(root / relative);
}

std::vector<ChainEntry> walkChain(const std::vector<unsigned char>& data)
{
    std::vector<ChainEntry> out;
    std::size_t pos = 0;
    // Stops once fewer bytes than one header remain. pos never passes data.size(), because each
    // step adds a size already checked to fit.
    while (data.size() - pos >= static_cast<std::size_t>(kSectionHeaderBytes)) {
        SectionHeader header;
        readSectionHeader(data.data() + pos, static_cast<std::int64_t>(data.size() - pos), header);
        // A size below the header length would overlap the header, and a size of 0 would never
        // advance pos. A size past the end does not fit. Either case ends the walk quietly.
        if (header.size < kSectionHeaderBytes || static_cast<std::size_t>(header.size) > data.size() - pos)
            break;
        out.push_back({header.tag, header.size, header.order, pos});
        pos += static_cast<std::size_t>(header.size);
    }
    return out;
}

std::string tagText(std::int32_t tag)
{
    const auto u = static_cast<std::uint32_t>(tag);
    // High byte first; for example, 0x54504731 becomes "TPG1".
    return {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8), static_cast<char>(u)};
}

Plugin::Plugin(const std::string& productName, int instruments, bool start)
    : synth(*new StateSynth(&synthtest::SynthTestHost::callback, stateConfig(productName, instruments))),
      effect(synth.getAeffect())
{
    // The scope is held before any dispatch, including effOpen.
    userInterface.emplace(synth);
    if (!start)
        return;
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(effSetBlockSize, 0, 256);
    dispatch(effMainsChanged, 0, 1);
}

Plugin::~Plugin()
{
    // The scope is given up while the instance still exists. After effClose, neither synth nor
    // effect may be used.
    userInterface.reset();
    dispatch(effClose);
}

VstIntPtr Plugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::vector<unsigned char> Plugin::getChunk(bool program)
{
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || data == nullptr)
        return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

VstIntPtr Plugin::setChunk(std::vector<unsigned char> data, bool program)
{
    // data is taken by value, so the bytes stay alive for the whole dispatch.
    return dispatch(effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(data.size()), data.data());
}

std::vector<unsigned char> Plugin::rowState(int row, int set)
{
    const ModuleRow* entry = synth.getModuleRow(row);
    if (entry == nullptr || entry->paraSet == nullptr)
        return {};
    // Sized by getChunkSizeAll, then shrunk to the byte count writeChunkAll returns. A missing
    // row, or a row without a parameter set, gives an empty vector.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(entry->paraSet->getChunkSizeAll(set)));
    bytes.resize(static_cast<std::size_t>(entry->paraSet->writeChunkAll(bytes.data(), set)));
    return bytes;
}

std::vector<std::uint32_t> Plugin::hostValues()
{
    std::vector<std::uint32_t> out;
    for (VstInt32 i = 0; i < effect->numParams; ++i) {
        const float value = effect->getParameter(effect, i);
        std::uint32_t bits;
        // Copying the raw bits lets -0.0 and 0.0, or two NaNs, be compared exactly.
        std::memcpy(&bits, &value, sizeof bits);
        out.push_back(bits);
    }
    return out;
}

void varyProgram(StateSynth& synth, int slot, int seed)
{
    ProgramModule& p = synth.programModule;
    // For seed 3: name "Sound 3", level -10, shape 2, note "note text xxxx", curve -0.3, -0.05,
    // 0.2 and 0.45, both voice levels 6, optional level 53.
    p.setFromText(slot, kPrgName, ("Sound " + std::to_string(seed)).c_str());
    p.setValue(slot, kPrgLevel, -7 - seed % 20);
    p.setValue(slot, kPrgShape, 1 + seed % 2);
    p.setFromText(slot, kPrgNote, ("note text " + std::string(static_cast<std::size_t>(seed % 5 + 1), 'x')).c_str());
    Parameter_c* curve = p.getPara(slot, kPrgCurve);
    for (int i = 0; i < ProgramModule::kCurveLength; ++i)
        curve->setArrayItem(i, 0.25f * static_cast<float>(i) - 0.1f * static_cast<float>(seed));
    p.setFromString(slot, kPrgLabel, "Label \xE9" + std::to_string(seed));
    p.setValue(slot, kPrgSwitch, 1);
    for (VoiceModule& voice : synth.voiceModules) {
        voice.setValue(slot, kVoiceLevel, 3 + seed % 90);
        voice.setValue(slot, kVoiceMode, 2);
    }
    // optionalModule uses the voice rows, so kVoiceLevel addresses its level too.
    synth.optionalModule.setValue(slot, kVoiceLevel, 50 + seed % 30);
}

void varyGlobals(StateSynth& synth, int seed)
{
    // For seed 7: value 107, text "global 7", tune 4417, and kNoteLo 17 + i for instrument i.
    synth.globalModule.setValue(0, kGloValue, 100 + seed);
    synth.globalModule.setFromString(0, kGloText, "global " + std::to_string(seed));
    synth.getSynGlo().setValue(0, SynGlo_c::kGloTune, 4410 + seed % 100);
    for (int i = 0; i < synth.getInstrumentCount(); ++i)
        synth.getSynGloIns().setValue(i, SynGloIns_c::kNoteLo, 10 + i + seed % 10);
}

namespace {
void putBe32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
} // namespace

std::vector<unsigned char> fxpFile(const char (&id)[5], const std::string& name,
                                   const std::vector<unsigned char>& chunk)
{
    // 60 header bytes plus the chunk, all zeroed first, so the field at offsets 4 to 7 stays zero.
    std::vector<unsigned char> out(60 + chunk.size(), 0);
    std::memcpy(out.data(), "CcnK", 4);
    std::memcpy(out.data() + 8, "FPCh", 4);
    putBe32(out, 12, 1);
    std::memcpy(out.data() + 16, id, 4);
    putBe32(out, 20, 1);
    putBe32(out, 24, 1);
    // At most 27 name bytes go into the 28 starting at offset 28, so byte 55 always stays a zero
    // terminator.
    std::memcpy(out.data() + 28, name.data(), std::min<std::size_t>(name.size(), 27));
    putBe32(out, 56, static_cast<std::uint32_t>(chunk.size()));
    if (!chunk.empty())
        std::memcpy(out.data() + 60, chunk.data(), chunk.size());
    return out;
}

void setFxpChunkSize(std::vector<unsigned char>& file, std::uint32_t size)
{
    // Only this field changes and the chunk bytes from offset 60 stay as they are, so the field
    // can disagree with their real length.
    putBe32(file, 56, size);
}

void StateTest::TearDown()
{
    for (const std::string& name : names) {
        for (const char* suffix : {"SysGlo", "_SPP", "ECS2"})
            deleteRegValue(name + suffix);
    }
}

std::string StateTest::product(const char* suffix)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Built from the running test's name plus the suffix, and kept for TearDown.
    names.push_back(uniqueProductName("MorvaStateTest", (std::string(info->name()) + suffix).c_str()));
    return names.back();
}

} // namespace statetest
