/*
 * Tests the SysGlo_c, SynGlo_c and SynGloIns_c modules through their Part_c interface: type ids,
 * column and set counts, default section size and layout, parameter names, default displays, value
 * ranges and reading of stored text. The Modules fixture binds each module to a SettingsHost and
 * then defines its parameters. The SysGloStore fixture gives each test its own product name, whose
 * store values are deleted before and after the test. Its tests check when SysGlo_c writes its
 * section as hex to the store, how a saved preset path splits into a bank name and a library path,
 * and how stored blobs with damaged size words are read.
 */
#include "framework/SynGlo.h"
#include "framework/SynGloIns.h"
#include "framework/SysGlo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Registry.h"
#include "framework/ChunkSection.h"
#include "framework/SectionBlob.h"
#include "framework/SettingsHost.h"

namespace {

// Returns the display text of a parameter in the given set; the rows below compare it with its
// padding, such as " Linear " or "Red     ".
std::string display(Part_c& m, int set, int para)
{
    std::string text;
    m.getDisplay(set, para, text);
    return text;
}

// Reads the name of a parameter from set 0 into a 64-byte buffer and passes the buffer size to
// getName.
std::string name(Part_c& m, int para)
{
    char buffer[64];
    m.getName(0, para, buffer, sizeof buffer);
    return buffer;
}

// Returns the text that valueToStore produces, which is the stored form and not the display form;
// set 0 unless another set is given.
std::string text(Part_c& m, int para, int set = 0)
{
    std::string out;
    m.valueToStore(set, para, out);
    return out;
}

// Encodes bytes as uppercase hex with the high nibble first, so {0x0A, 0xF3} becomes "0AF3". The
// store tests compare this with the value written under the SysGlo suffix.
std::string hexOf(const std::vector<unsigned char>& bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

// A module of each kind, defined and bound as the plug-in holds them.
struct Modules {
    SettingsHost host;
    ParaSet_c* sysSet = nullptr;
    ParaSet_c* synSet = nullptr;
    ParaSet_c* insSet = nullptr;
    // Built with false for keeping the preset path, as make(false) does below. This instance is
    // never loaded, so it writes nothing to the store.
    SysGlo_c sys{"MorvaUnstored", false};
    // 2 is the count that bounds kStereoOuts: RangesFollowTheirCounts sets 5 and reads back 2.
    SynGlo_c syn{2};
    // Three sets, to match defineParas below. One stereo output and no mono output give the single
    // label S01. With 208 programs, kProgram is clamped to 207.
    SynGloIns_c ins{3, 1, 0, 208};

    Modules()
    {
        for (Part_c* m : {static_cast<Part_c*>(&sys), static_cast<Part_c*>(&syn), static_cast<Part_c*>(&ins)})
            m->bind(&host, nullptr);
        sys.defineGlobalParas(sysSet);
        syn.defineGlobalParas(synSet);
        // The set count of 3 given here is the count that ColumnsTypeIdsAndDefaultSectionSizes
        // expects from getSetCount.
        ins.defineParas(insSet, 3);
    }
};

TEST(SettingsModules, ColumnsTypeIdsAndDefaultSectionSizes)
{
    Modules m;
    // Default sizes by hand from the tables: 12-byte header, 4 per number,
    // 4 + L per list entry or text (L = length + 1 rounded up to 4), 4 per
    // empty string object.
    struct Row {
        Part_c* module;
        std::int32_t typeId;
        int columns;
        int sets;
        int sectionSize;
    } rows[] = {
        {&m.sys, 0x53595053, 28, 1, 204},
        {&m.syn, 0x53594730, 35, 1, 228},
        {&m.ins, 0x53594731, 39, 3, 200},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.module->getTypeIdText());
        EXPECT_EQ(r.module->getTypeId(), r.typeId);
        ASSERT_NE(r.module->getParaSet(), nullptr);
        EXPECT_EQ(r.module->getParaSet()->getParaCount(), r.columns);
        EXPECT_EQ(r.module->getParaSet()->getSetCount(), r.sets);
        // getChunkSize is asked about the last set index (2 for ins), while writeChunk writes set
        // 0. Both must give the same default size.
        EXPECT_EQ(r.module->getChunkSize(r.sets - 1), r.sectionSize);
        std::vector<unsigned char> buffer(static_cast<std::size_t>(r.sectionSize));
        EXPECT_EQ(r.module->writeChunk(buffer.data(), 0), r.sectionSize);
        // The type id is read back as the first little-endian word of the written section, and the
        // word at offset 8 must be 0.
        EXPECT_EQ(readLe32(buffer.data()), r.typeId);
        EXPECT_EQ(readLe32(buffer.data() + 8), 0);
        EXPECT_EQ(name(*r.module, 0), "Version");
        // Column 0 of every module is named Version and holds 200.
        EXPECT_EQ(r.module->getValue(0, 0), 200);
    }
}

TEST(SettingsModules, NamesAndDefaultDisplays)
{
    Modules m;
    struct Row {
        Part_c* module;
        int para;
        const char* name;
        const char* display;
    } rows[] = {
        {&m.sys, 1, "unused", "Off"},
        {&m.sys, 2, "unused", " Linear "},
        {&m.sys, 5, "PanMode", "EqPow"},
        {&m.sys, 7, "unused", "Red     "},
        {&m.sys, 9, "unused", "Off"},
        {&m.sys, 13, "unused", "Off"},
        {&m.sys, 19, "GUI Resolution", "M "},
        {&m.sys, 22, "Vel Curve", "9"},
        {&m.sys, 23, "MW Source", "Mod Wheel    "},
        {&m.sys, 24, "AT Source", "Aftertouch   "},
        {&m.sys, 27, "Load Startup Patch", "On "},
        {&m.syn, 3, "Glo Tune", "440.0"},
        {&m.syn, 16, "Generation Range", "5"},
        {&m.syn, 28, "Master Vol", "0.0"},
        {&m.syn, 32, "Pitch Bend Down Amount", "link"},
        {&m.syn, 33, "MIDI CC Mode", "receive+send"},
        {&m.syn, 34, "Lock Arp to Song Position", "On "},
        {&m.ins, 7, "Choke", " - "},
        {&m.ins, 8, "InsChIdx", "all"},
        {&m.ins, 17, "Trigger", "C1"},
        {&m.ins, 20, "Note Lo", "G8"},
        {&m.ins, 25, "Pitch Bend Down Amount", "link"},
        {&m.ins, 31, "Output Selection", "S01"},
        {&m.ins, 38, "Glo Display Active", "Off"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.module->getTypeIdText()) + " " + std::to_string(r.para));
        EXPECT_EQ(name(*r.module, r.para), r.name);
        // 2 % setCount picks set 0 for sys and syn, which have one set each, and set 2 for ins.
        // The ins rows therefore check the defaults in its last set.
        EXPECT_EQ(display(*r.module, 2 % r.module->getParaSet()->getSetCount(), r.para), r.display);
    }
}

TEST(SettingsModules, RangesFollowTheirCounts)
{
    Modules m;
    // Normalized 0 and 1 reach the two ends of the Glo Tune range, which display as 415.3 and
    // 466.2.
    m.syn.setNormalized(0, SynGlo_c::kGloTune, 0.0f);
    EXPECT_EQ(display(m.syn, 0, SynGlo_c::kGloTune), "415.3");
    m.syn.setNormalized(0, SynGlo_c::kGloTune, 1.0f);
    EXPECT_EQ(display(m.syn, 0, SynGlo_c::kGloTune), "466.2");
    m.syn.setValue(0, SynGlo_c::kBendDown, 24);
    EXPECT_EQ(display(m.syn, 0, SynGlo_c::kBendDown), " 24 ");
    m.syn.setValue(0, SynGlo_c::kStereoOuts, 5);
    EXPECT_EQ(m.syn.getValue(0, SynGlo_c::kStereoOuts), 2); // bounded by the output count
    // A value of -121 displays as "-oo" rather than as a number.
    m.syn.setValue(0, SynGlo_c::kMasterVol, -121);
    EXPECT_EQ(display(m.syn, 0, SynGlo_c::kMasterVol), "-oo");
    // 500 is clamped to 207, the last index of the 208 programs given to the constructor.
    m.ins.setValue(2, SynGloIns_c::kProgram, 500);
    EXPECT_EQ(m.ins.getValue(2, SynGloIns_c::kProgram), 207);
}

TEST(SettingsModules, OutputLabelsPerLayout)
{
    struct Row {
        int stereo, mono;
        const char* labels;
        int maxValue;
    } rows[] = {{1, 0, "S01", 0}, {2, 1, "S01S02M01", 2}, {0, 0, "S01", 0}, {0, 2, "M01M02", 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.labels);
        SettingsHost host;
        ParaSet_c* set = nullptr;
        SynGloIns_c ins(1, r.stereo, r.mono, 1);
        ins.bind(&host, nullptr);
        ins.defineParas(set, 1);
        EXPECT_EQ(ins.getOutputLabels(), r.labels);
        ins.setValue(0, SynGloIns_c::kOutput, 99);
        EXPECT_EQ(ins.getValue(0, SynGloIns_c::kOutput), r.maxValue);
        // For example, 2 stereo and 1 mono give "S01S02M01". The value 99 clamps to 2, and the
        // display is the substring at 3 * 2, which is "M01".
        EXPECT_EQ(display(ins, 0, SynGloIns_c::kOutput), std::string(r.labels).substr(3 * r.maxValue, 3));
    }
}

TEST(SettingsModules, ChokeReadsOlderEntryNames)
{
    Modules m;
    struct Row {
        const char* stored;
        int value;
    } rows[] = {{"prv", 2}, {"P  ", 2}, {"9xx", 12}, {" 9 ", 12}, {"zzz", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored);
        // Setting 5 before each row shows whether setFromText changed anything. An unreadable
        // entry such as "zzz" leaves the 5 in place, which the value 0 in a row stands for.
        m.ins.setValue(1, SynGloIns_c::kChoke, 5);
        m.ins.setFromText(1, SynGloIns_c::kChoke, r.stored);
        EXPECT_EQ(m.ins.getValue(1, SynGloIns_c::kChoke), r.value == 0 ? 5 : r.value);
    }
}

// ---- System settings in the settings store ----

class SysGloStore : public ::testing::Test {
protected:
    // The two suffixes name the store values a SysGlo_c can write: SysGlo for the hex section and
    // _SPP for the saved preset path. ScopedProductName deletes both before and after each test.
    ScopedProductName product{{"SysGlo", "_SPP"}};
    SettingsHost host;
    ParaSet_c* set = nullptr;

    // Builds a fresh SysGlo_c by binding it, defining its parameters and calling checkReady. set
    // is cleared first, so each call starts from the same null pointer as the first. With keepPath
    // true, the tests below show the full preset path kept under _SPP and split into bank name and
    // library; an instance made with true already holds a stored path when make returns.
    std::unique_ptr<SysGlo_c> make(bool keepPath)
    {
        set = nullptr;
        auto sys = std::make_unique<SysGlo_c>(product.get(), keepPath);
        sys->bind(&host, nullptr);
        sys->defineGlobalParas(set);
        sys->checkReady();
        return sys;
    }
    // Tests treat an empty result as no stored value.
    std::string stored(const std::string& suffix)
    {
        std::string out;
        readRegString(product.value(suffix), &out);
        return out;
    }
};

TEST_F(SysGloStore, NothingIsWrittenBeforeTheSettingsAreLoaded)
{
    auto sys = make(true);
    sys->setValue(0, SysGlo_c::kPadVelocity, 0);
    sys->setFromText(0, SysGlo_c::kDefaultPresetPath, "C:\\Lib\\Banks\\Vintage\\Pad.fxp");
    // Before loading, the module is not loaded: neither the value change nor the preset path
    // reaches the store, and no library path is derived.
    EXPECT_FALSE(sys->isLoaded());
    EXPECT_EQ(stored("SysGlo"), "");
    EXPECT_EQ(stored("_SPP"), "");
    EXPECT_EQ(text(*sys, SysGlo_c::kLibraryPath), "");
}

TEST_F(SysGloStore, AfterLoadingEveryChangeStoresTheSectionAsHex)
{
    auto sys = make(false);
    // The base-class load reports whether stored settings were read. It returns false on an empty
    // store, yet the module counts as loaded afterwards, and the SysGlo_c override then returns
    // true.
    EXPECT_FALSE(sys->SysGloBase_c::load()); // nothing stored yet
    EXPECT_TRUE(sys->isLoaded());
    EXPECT_TRUE(sys->load());
    sys->setValue(0, SysGlo_c::kVelCurve, 3);
    // After loading, one change writes the whole section of set 0 as hex under the SysGlo suffix,
    // which is the name getValueName reports.
    EXPECT_EQ(stored("SysGlo"), hexOf(writeSection(*sys->getParaSet(), 0)));
    EXPECT_EQ(sys->getValueName(), product.value("SysGlo"));

    auto again = make(false);
    // A second instance reads that value back through the base load.
    EXPECT_TRUE(again->SysGloBase_c::load());
    EXPECT_EQ(again->getValue(0, SysGlo_c::kVelCurve), 3);
}

// Setting a value it already has (as every program load does with "GUI
// Resolution") writes nothing; a real change still saves, at once or, with
// deferred saves, when the owner asks for it.
TEST_F(SysGloStore, OnlyARealChangeWritesTheStore)
{
    // Every pass uses the same product name. The stored value is deleted at the end of each pass,
    // so the next pass starts with an empty store.
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "at once");
        auto sys = make(false);
        sys->setDeferredSaves(deferred);
        sys->load();
        sys->setValue(0, SysGlo_c::kVelCurve, 3);
        sys->savePendingChange();
        ASSERT_EQ(stored("SysGlo"), hexOf(writeSection(*sys->getParaSet(), 0)));

        deleteRegValue(product.value("SysGlo")); // any write shows again
        sys->setValue(0, SysGlo_c::kVelCurve, 3);
        sys->setValue(0, SysGlo_c::kGuiResolution, 0);
        if (deferred) { // there and back before the save
            sys->setValue(0, SysGlo_c::kGuiResolution, 2);
            sys->setValue(0, SysGlo_c::kGuiResolution, 0);
        }
        sys->savePendingChange();
        EXPECT_EQ(stored("SysGlo"), "");

        sys->setValue(0, SysGlo_c::kGuiResolution, 1);
        EXPECT_EQ(stored("SysGlo").empty(), deferred);
        sys->savePendingChange();
        EXPECT_EQ(stored("SysGlo"), hexOf(writeSection(*sys->getParaSet(), 0)));
        deleteRegValue(product.value("SysGlo"));
    }
}

// Loading writes nothing: neither the stored settings nor, without any, the
// defaults; the first real change writes the whole blob.
TEST_F(SysGloStore, LoadingWritesNothing)
{
    auto sys = make(false);
    sys->load();
    sys->setValue(0, SysGlo_c::kPadVelocity, 1); // its default
    EXPECT_EQ(stored("SysGlo"), "");
    sys->setValue(0, SysGlo_c::kPadVelocity, 0);
    const std::string written = stored("SysGlo");
    ASSERT_FALSE(written.empty());

    deleteRegValue(product.value("SysGlo"));
    // Writes the earlier blob back by itself, so the next instance loads PadVelocity 0. It is
    // deleted again after loading, so that any later write shows.
    ASSERT_TRUE(writeRegString(product.value("SysGlo"), written));
    auto again = make(false);
    again->load();
    deleteRegValue(product.value("SysGlo"));
    // 0 is now the loaded value, so setting it again is no change and writes nothing; the VelCurve
    // change that follows does write.
    again->setValue(0, SysGlo_c::kPadVelocity, 0);
    EXPECT_EQ(stored("SysGlo"), "");
    again->setValue(0, SysGlo_c::kVelCurve, 1);
    EXPECT_EQ(stored("SysGlo"), hexOf(writeSection(*again->getParaSet(), 0)));
}

TEST_F(SysGloStore, SavedPresetPathSplitsIntoBankNameAndLibrary)
{
    auto sys = make(true);
    sys->load();
    sys->setFromText(0, SysGlo_c::kDefaultPresetPath, "C:\\Lib\\Banks\\Vintage\\Pad.fxp");
    // C:\Lib\Banks\Vintage\Pad.fxp keeps only the last folder and the file name without its
    // extension in the parameter. The library becomes the folder above that one, and the full path
    // goes under _SPP.
    EXPECT_EQ(text(*sys, SysGlo_c::kDefaultPresetPath), "Vintage\\Pad");
    EXPECT_EQ(text(*sys, SysGlo_c::kLibraryPath), "C:\\Lib\\Banks");
    EXPECT_EQ(stored("_SPP"), "C:\\Lib\\Banks\\Vintage\\Pad.fxp");
    EXPECT_EQ(sys->getSavedPath().getText(), "C:\\Lib\\Banks\\Vintage\\Pad.fxp");

    // A new instance rebuilds both from the stored full path.
    auto again = make(true);
    EXPECT_EQ(again->getLibraryPath().getText(), "C:\\Lib\\Banks");
    EXPECT_EQ(text(*again, SysGlo_c::kDefaultPresetPath), "Vintage\\Pad");
}

TEST_F(SysGloStore, WithoutSavedPathTheLibraryIsTwoFoldersUp)
{
    auto sys = make(false);
    sys->load();
    sys->setFromText(0, SysGlo_c::kDefaultPresetPath, "D:\\Sounds\\Bank\\Lead.fxp");
    // Without a kept path the parameter holds the full path. The library is two folders above the
    // file, and nothing is written under _SPP.
    EXPECT_EQ(text(*sys, SysGlo_c::kDefaultPresetPath), "D:\\Sounds\\Bank\\Lead.fxp");
    EXPECT_EQ(text(*sys, SysGlo_c::kLibraryPath), "D:\\Sounds");
    EXPECT_EQ(stored("_SPP"), "");
}

TEST_F(SysGloStore, StoredBlobsAreReadWithinTheirBounds)
{
    auto source = make(false);
    // source is never loaded, so these changes stay out of the store; writeSection captures
    // PadVelocity 0 and VelCurve 4.
    source->getParaSet()->setValue(0, SysGlo_c::kPadVelocity, 0);
    source->getParaSet()->setValue(0, SysGlo_c::kVelCurve, 4);
    const std::vector<unsigned char> full = writeSection(*source->getParaSet(), 0);
    // Offsets: header 12, Version 12..15, column 1 16..19, list 20..35,
    // NoteDisplayType 36..39, Pad Velocity 40..43.
    struct Row {
        const char* what;
        std::vector<unsigned char> blob;
        bool read;
        int padVelocity;
        int velCurve;
    };
    std::vector<unsigned char> shortSize = full;
    // A size word of 44 ends the section right after Pad Velocity (bytes 40..43). PadVelocity
    // therefore reads 0, while VelCurve keeps its default of 9.
    writeLe32(shortSize.data() + 4, 44);
    std::vector<unsigned char> hugeSize = full;
    // A size word far beyond the blob reads as though the blob's own length bounded it, so the
    // whole section still loads.
    writeLe32(hugeSize.data() + 4, 0x7FFFFFFF);
    std::vector<unsigned char> cut(full.begin(), full.begin() + 44);
    // 11 bytes is one short of the 12-byte header. This blob and a size word of 0 both make load
    // return false, leave the defaults 1 and 9, and still leave the module loaded.
    std::vector<unsigned char> tiny(full.begin(), full.begin() + 11);
    std::vector<unsigned char> zeroSize = full;
    writeLe32(zeroSize.data() + 4, 0);
    const Row rows[] = {
        {"whole", full, true, 0, 4},
        {"size word covers 44 bytes", shortSize, true, 0, 9},
        {"size word beyond the blob", hugeSize, true, 0, 4},
        {"blob cut after 44 bytes", cut, true, 0, 9},
        {"shorter than a header", tiny, false, 1, 9},
        {"size word 0", zeroSize, false, 1, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row overwrites the same store value before a fresh instance reads it.
        ASSERT_TRUE(writeRegHex(product.value("SysGlo"), r.blob.data(), static_cast<int>(r.blob.size())));
        auto sys = make(false);
        EXPECT_EQ(sys->SysGloBase_c::load(), r.read);
        EXPECT_TRUE(sys->isLoaded());
        EXPECT_EQ(sys->getValue(0, SysGlo_c::kPadVelocity), r.padVelocity);
        EXPECT_EQ(sys->getValue(0, SysGlo_c::kVelCurve), r.velCurve);
    }
}

} // namespace
