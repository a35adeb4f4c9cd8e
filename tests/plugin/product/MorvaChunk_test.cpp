// The product's bank as a host keeps it: whatever damage a bank, a program
// chunk or a preset file carried, once the plug-in accepts it, the chunk it
// then makes recalls into that same chunk and, in a fresh instance, into the
// same sound; a bank whose program is damaged is refused whole with its
// message.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "MorvaFixture.h"
#include "foundation/MsgBoxScript.h"
#include "foundation/TempFolder.h"
#include "framework/ChunkSection.h"
#include "plugin/synth/FxpFile.h"
#include "support/StateChecks.h"

using namespace morvatest;

namespace {

constexpr std::int32_t kTagProgram = makeTypeId('P', 'R', 'O', 'G');
constexpr std::int32_t kTagRetiredLfo = makeTypeId('M', 'L', '0', '2');
constexpr int kMutatedBanks = 240;
constexpr std::uint32_t kSeed = 20;
constexpr int kPresetPulse = 72;

std::vector<unsigned char> chunkOf(vst::AEffect* effect)
{
    void* data = nullptr;
    const vst::VstIntPtr size = effect->dispatcher(effect, vst::effGetChunk, 0, 0, &data, 0.0f);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return size > 0 && bytes != nullptr ? std::vector<unsigned char>(bytes, bytes + size)
                                        : std::vector<unsigned char>();
}

vst::VstIntPtr load(vst::AEffect* effect, std::vector<unsigned char> bank)
{
    return effect->dispatcher(effect, vst::effSetChunk, 0, static_cast<vst::VstIntPtr>(bank.size()),
                              bank.empty() ? nullptr : bank.data(), 0.0f);
}

// Where two chunks first differ; empty when they are the same.
std::string firstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (at.first == a.end() && at.second == b.end())
        return "";
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(at.first - a.begin());
}

struct Section {
    std::size_t offset;
    SectionHeader header;
};

// The sections of a chain from offset `from`, and those of the programs inside its 'PROG' sections.
std::vector<Section> sectionsOf(const std::vector<unsigned char>& bank, std::size_t from = 0,
                                std::size_t end = SIZE_MAX)
{
    std::vector<Section> out;
    end = std::min(end, bank.size());
    std::size_t pos = from;
    SectionHeader header;
    while (end - pos >= static_cast<std::size_t>(kSectionHeaderBytes) &&
           readSectionHeader(bank.data() + pos, static_cast<std::int64_t>(end - pos), header) &&
           header.size >= kSectionHeaderBytes && static_cast<std::size_t>(header.size) <= end - pos) {
        out.push_back({pos, header});
        if (header.tag == kTagProgram) {
            const std::vector<Section> inner =
                sectionsOf(bank, pos + kSectionHeaderBytes, pos + static_cast<std::size_t>(header.size));
            out.insert(out.end(), inner.begin(), inner.end());
        }
        pos += static_cast<std::size_t>(header.size);
    }
    return out;
}

const Section* findSection(const std::vector<Section>& sections, std::int32_t tag, int order)
{
    for (const Section& s : sections) {
        if (s.header.tag == tag && s.header.order == order)
            return &s;
    }
    return nullptr;
}

// Damage of the kinds a file or a host may bring: a section's size word, a
// word inside a section (a text length, an array or string count, a value),
// a cut, a flipped bit. Returns what it did, for the trace.
std::string mutate(std::vector<unsigned char>& bank, const std::vector<Section>& sections, std::mt19937& random)
{
    auto pick = [&random](std::size_t count) {
        return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, count - 1)(random));
    };
    const Section& section = sections[pick(sections.size())];
    char what[96];
    switch (pick(4)) {
    case 0: {
        const std::int32_t old = section.header.size;
        const std::int32_t sizes[] = {
            0, 4, 11, 12, 0x7FFFFFF0, -64, old + 4, old - 4, static_cast<std::int32_t>(random())};
        const std::int32_t size = sizes[pick(std::size(sizes))];
        if (section.offset + 8 <= bank.size())
            writeLe32(bank.data() + section.offset + 4, size);
        std::snprintf(what, sizeof what, "size word at %zu := %d", section.offset, size);
        break;
    }
    case 1: {
        const std::size_t words = static_cast<std::size_t>(section.header.size - kSectionHeaderBytes) / 4;
        if (words == 0)
            return "nothing";
        const std::size_t at = section.offset + kSectionHeaderBytes + 4 * pick(words);
        const std::int32_t counts[] = {0,       1,       3,       4,       -1,
                                       1000000, 1000003, INT_MAX, INT_MIN, static_cast<std::int32_t>(pick(200)) - 100};
        const std::int32_t count = counts[pick(std::size(counts))];
        if (at + 4 <= bank.size())
            writeLe32(bank.data() + at, count);
        std::snprintf(what, sizeof what, "word at %zu := %d", at, count);
        break;
    }
    case 2: {
        const std::size_t length = pick(bank.size());
        bank.resize(length);
        std::snprintf(what, sizeof what, "cut to %zu bytes", length);
        break;
    }
    default: {
        const std::size_t at = pick(bank.size());
        const int bit = static_cast<int>(pick(8));
        bank[at] = static_cast<unsigned char>(bank[at] ^ (1u << bit));
        std::snprintf(what, sizeof what, "bit %d of byte %zu flipped", bit, at);
        break;
    }
    }
    return what;
}

// Every host parameter at a value of its own (most lists away from their
// defaults), from a generator seeded with seed.
void setSound(vst::AEffect* effect, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < kPresetPulse; ++i)
        effect->setParameter(effect, i, unit(random));
}

// The three ways a host or a user hands state over.
enum class Carrier { kBank, kProgram, kPresetFile };
struct CarrierRow {
    const char* name;
    Carrier carrier;
};
constexpr CarrierRow kCarriers[] = {
    {"bank", Carrier::kBank}, {"program", Carrier::kProgram}, {"preset file", Carrier::kPresetFile}};

// The instance's state as the carrier holds it.
std::vector<unsigned char> carried(vst::AEffect* effect, Carrier carrier)
{
    void* data = nullptr;
    const vst::VstIntPtr size = effect->dispatcher(effect, vst::effGetChunk, carrier != Carrier::kBank, 0, &data, 0.0f);
    std::vector<unsigned char> bytes(static_cast<const unsigned char*>(data),
                                     static_cast<const unsigned char*>(data) + std::max<vst::VstIntPtr>(size, 0));
    if (carrier == Carrier::kPresetFile) {
        unsigned char header[kFxpHeaderBytes];
        writeFxpHeader(header, effect->uniqueID, "Sound", static_cast<std::int32_t>(bytes.size()));
        bytes.insert(bytes.begin(), header, header + kFxpHeaderBytes);
    }
    return bytes;
}

// Hands the bytes over through the carrier; true when the load was accepted.
bool loadCarried(TestMorva& target, Carrier carrier, const std::vector<unsigned char>& bytes, const TempFolder& folder)
{
    vst::AEffect* effect = target.getAeffect();
    if (carrier != Carrier::kPresetFile)
        return effect->dispatcher(effect, vst::effSetChunk, carrier == Carrier::kProgram,
                                  static_cast<vst::VstIntPtr>(bytes.size()),
                                  bytes.empty() ? nullptr : const_cast<unsigned char*>(bytes.data()), 0.0f) > 0;
    const std::string path = folder.path("carried.fxp").getText();
    folder.file("carried.fxp", std::string(bytes.begin(), bytes.end()));
    return target.importPatch(0, path) > 0;
}

} // namespace

TEST_F(MorvaTest, EveryAcceptedDamagedBankRecallsIntoItsOwnChunk)
{
    MsgBoxScript_c boxes;
    set(11, 0.3f); // a sound of its own
    const std::vector<unsigned char> good = chunkOf(record);
    const std::vector<Section> sections = sectionsOf(good);
    ASSERT_NE(findSection(sections, kTagProgram, 0), nullptr);
    ASSERT_GT(sections.size(), 20u) << "the bank's sections and its program's";

    TestMorva* recalling = startInstance();
    std::mt19937 random(kSeed);
    int accepted = 0;
    for (int n = 0; n < kMutatedBanks; ++n) {
        std::vector<unsigned char> bank = good;
        std::string trace;
        const int mutations = 1 + static_cast<int>(random() % 3);
        for (int m = 0; m < mutations && !bank.empty(); ++m)
            trace += mutate(bank, sections, random) + "; ";
        SCOPED_TRACE(trace);
        if (load(record, bank) <= 0)
            continue;
        ++accepted;
        const std::vector<unsigned char> saved = chunkOf(record);
        ASSERT_FALSE(saved.empty());
        ASSERT_EQ(load(recalling->getAeffect(), saved), static_cast<vst::VstIntPtr>(saved.size()));
        ASSERT_EQ(firstDifference(chunkOf(recalling->getAeffect()), saved), "");
    }
    EXPECT_GT(accepted, kMutatedBanks / 4) << "enough damage is accepted for the check to mean something";
}

TEST_F(MorvaTest, BankWithoutAProgramGivesTheProgramItsDerivedValues)
{
    const std::vector<unsigned char> good = chunkOf(record);
    const std::vector<Section> sections = sectionsOf(good);
    const Section* program = findSection(sections, kTagProgram, 0);
    ASSERT_NE(program, nullptr);
    std::vector<unsigned char> bank(good.begin(), good.begin() + static_cast<long>(program->offset));
    bank.insert(bank.end(), good.begin() + static_cast<long>(program->offset + program->header.size), good.end());

    ASSERT_EQ(load(record, bank), static_cast<vst::VstIntPtr>(bank.size()));
    // "Osc PW Offset" is on by default: both oscillators' "PW" stand at 0.49.
    ASSERT_TRUE(synth->getEngine().globals.isOn(0, MorvaGlo_c::kOscPwOffset));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(synth->getEngine().voice(0).oscillator(i).getValue(0, OscDigital3_c::kPW), 49) << i;
    const std::vector<unsigned char> saved = chunkOf(record);
    TestMorva* fresh = startInstance();
    ASSERT_GT(load(fresh->getAeffect(), saved), 0);
    EXPECT_EQ(firstDifference(chunkOf(fresh->getAeffect()), saved), "");
}

TEST_F(MorvaTest, BankBringsBackTheEditorViewItStored)
{
    MorvaTmp_c& view = synth->getEngine().tmp;
    // The set-up page open, with the title the sound page left.
    view.setValue(0, MorvaTmp_c::kEditPage, 1);
    view.setValue(0, MorvaTmp_c::kSetupVisible, 1);
    view.setValue(0, MorvaTmp_c::kLoadPageTitle, 1);
    const std::vector<unsigned char> saved = chunkOf(record);
    TestMorva* fresh = startInstance();
    ASSERT_GT(load(fresh->getAeffect(), saved), 0);
    EXPECT_EQ(firstDifference(chunkOf(fresh->getAeffect()), saved), "");
}

TEST_F(MorvaTest, BankWhoseProgramIsDamagedIsRefusedWithItsMessage)
{
    MsgBoxScript_c boxes;
    set(11, 0.3f);
    const std::vector<unsigned char> good = chunkOf(record);
    const std::vector<Section> sections = sectionsOf(good);
    const Section* retired = findSection(sections, kTagRetiredLfo, 3);
    ASSERT_NE(retired, nullptr);
    std::vector<unsigned char> bank = good;
    writeLe32(bank.data() + retired->offset + 4, 0x7FFFFFF0);

    TestMorva* target = startInstance();
    target->getAeffect()->setParameter(target->getAeffect(), 11, 0.8f);
    const std::vector<unsigned char> before = chunkOf(target->getAeffect());
    EXPECT_EQ(load(target->getAeffect(), bank), 0);
    EXPECT_EQ(firstDifference(chunkOf(target->getAeffect()), before), "") << "the sound stays as it was";
    ASSERT_EQ(boxes.getCalls().size(), 1u);
    EXPECT_EQ(boxes.getCalls()[0].caption, "Bank Load Error");
    EXPECT_EQ(boxes.getCalls()[0].text, "format mismatch ML02 Order 3 Size 2147483632");
}

// After any load the plug-in accepts, its own chunk, loaded into a fresh
// instance, gives that instance the same sound. The recall check of one
// accepted load; empty when the sounds are the same.
class MorvaRecallTest : public MorvaTest {
protected:
    std::string recallIntoFreshInstance(TestMorva& loaded)
    {
        const std::vector<unsigned char> saved = chunkOf(loaded.getAeffect());
        TestMorva* fresh = startOwnInstance();
        std::string difference = load(fresh->getAeffect(), saved) == static_cast<vst::VstIntPtr>(saved.size())
                                     ? soundDifference(loaded, *fresh)
                                     : "the fresh instance refused the chunk";
        closeOwnInstance(fresh);
        return difference;
    }

    TempFolder folder;
    MsgBoxScript_c boxes;
};

// A list entry whose last word, the zeros that end its name, holds a small
// number: the name runs on past the entry's width. Every list entry of
// every carrier, one at a time.
TEST_F(MorvaRecallTest, ListNameRunningPastItsEndRecallsAsLoaded)
{
    setSound(record, kSeed);
    TestMorva* loader = startInstance();
    for (const CarrierRow& row : kCarriers) {
        SCOPED_TRACE(row.name);
        const std::vector<unsigned char> good = carried(record, row.carrier);
        const std::size_t header = row.carrier == Carrier::kPresetFile ? kFxpHeaderBytes : 0;
        const std::vector<std::size_t> lengths =
            listLengthWords(*synth, std::vector<unsigned char>(good.begin() + static_cast<long>(header), good.end()));
        ASSERT_GT(lengths.size(), 20u) << "the program's list entries";
        int accepted = 0;
        for (std::size_t at : lengths) {
            std::vector<unsigned char> damaged = good;
            const std::size_t lastWord = header + at + static_cast<std::size_t>(readLe32(good.data() + header + at));
            writeLe32(damaged.data() + lastWord, 4);
            SCOPED_TRACE("word at " + std::to_string(lastWord));
            if (!loadCarried(*loader, row.carrier, damaged, folder))
                continue;
            ++accepted;
            EXPECT_EQ(recallIntoFreshInstance(*loader), "");
        }
        EXPECT_GT(accepted, 0);
    }
}
