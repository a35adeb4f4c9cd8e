// Preset files: the exported layout, the accepted and refused files on
// import, the pulses on the preset parameter and the failure message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "StateFixture.h"
#include "foundation/HangGuard.h"
#include "foundation/Registry.h"
#include "foundation/SaveTargets.h"
#include "support/AllocationCounter.h"

using namespace vst;

namespace statetest {
namespace {

// Each test gets a temporary folder. pulses counts the host's automate calls for one plug-in,
// which is how the preset parameter signals around a load or a save.
class StateFxp : public StateTest {
protected:
    std::string file(const std::string& name) { return Path_c(folder.text(name)).getText(); }
    std::size_t pulses(Plugin& plugin) { return host.callsOf(audioMasterAutomate, plugin.effect).size(); }

    TempFolder folder;
};

// Reads a big-endian 32-bit value at a byte offset; the file's chunk size at offset 56 is read
// this way.
std::uint32_t be32(const std::vector<unsigned char>& bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

TEST_F(StateFxp, ExportWritesTheProgramInThePublishedLayout)
{
    Plugin plugin(product());
    varyProgram(plugin.synth, 0, 3);
    const std::vector<unsigned char> program = plugin.getChunk(true);
    ASSERT_FALSE(program.empty());
    plugin.synth.exportPatch(0, file("out.fxp"));

    const std::vector<unsigned char> bytes = folder.read("out.fxp");
    // The file is a 60-byte header followed by the program chunk: fixed bytes, then a 28-byte name
    // at offset 28, then the chunk size at 56.
    ASSERT_EQ(bytes.size(), 60 + program.size());
    const unsigned char header[28] = {0x43, 0x63, 0x6E, 0x4B, 0,    0,    0, 0, 0x46, 0x50, 0x43, 0x68, 0, 0,
                                      0,    1,    0x5A, 0x71, 0x52, 0x4B, 0, 0, 0,    1,    0,    0,    0, 1};
    EXPECT_EQ(std::memcmp(bytes.data(), header, sizeof header), 0);
    // The name is the current program's (no preset list here: "unknown"), zero-filled.
    char name[28] = "unknown";
    EXPECT_EQ(std::memcmp(bytes.data() + 28, name, sizeof name), 0);
    EXPECT_EQ(be32(bytes, 56), program.size());
    EXPECT_TRUE(std::equal(program.begin(), program.end(), bytes.begin() + 60));
    // The write goes through a temporary file, which must be gone afterwards.
    EXPECT_FALSE(folder.exists("out.fxp.tmp"));
    EXPECT_EQ(pulses(plugin), 2u) << "1.0, then 0.0";
    // A successful export also records the file as program 0's load path.
    EXPECT_EQ(plugin.synth.getPresetLoadPath(0), file("out.fxp"));

    // A second export replaces the file.
    varyProgram(plugin.synth, 0, 4);
    plugin.synth.exportPatch(0, file("out.fxp"));
    const std::vector<unsigned char> again = folder.read("out.fxp");
    EXPECT_EQ(std::vector<unsigned char>(again.begin() + 60, again.end()), plugin.getChunk(true));
}

TEST_F(StateFxp, ExportedNameIsCutTo27Characters)
{
    const std::string name = product();
    Plugin source(product("s"));
    folder.write(std::filesystem::path(name + " Banks") / "Bank" / "An exceedingly long name for a preset.fxp",
                 fxpFile("ZqRK", "x", source.getChunk(true)));
    Plugin plugin(name);
    plugin.synth.setDataFolder(Path_c(folder.text()));
    plugin.synth.initPresetLists();
    plugin.synth.exportPatch(0, file("named.fxp"));
    const std::vector<unsigned char> bytes = folder.read("named.fxp");
    ASSERT_GE(bytes.size(), 60u);
    // 27 characters plus the terminating zero fill the 28-byte name field.
    char expected[28] = "An exceedingly long name fo";
    EXPECT_EQ(std::memcmp(bytes.data() + 28, expected, sizeof expected), 0);
}

// The exported chunk must equal the sound as edited, and the program state must stay the same, so
// the pending start-up preset is not loaded during the export.
TEST_F(StateFxp, ExportBeforeTheStartupPresetWritesTheSoundAsItIs)
{
    const std::string name = product();
    Plugin source(product("s"));
    varyProgram(source.synth, 0, 5);
    folder.write("start.fxp", fxpFile("ZqRK", "start", source.getChunk(true)));
    // The start-up preset's path is stored under the product name with an _SPP suffix.
    ASSERT_TRUE(writeRegString(name + "_SPP", file("start.fxp")));
    // Opened but not resumed, and no program name asked for: the start-up preset is still to be tried.
    Plugin plugin(name, 1, false);
    plugin.dispatch(effOpen);
    ASSERT_FALSE(plugin.synth.isStartupDone());
    varyProgram(plugin.synth, 0, 6);
    const std::vector<unsigned char> sound = plugin.getChunk(true);
    const std::vector<unsigned char> programState = plugin.rowState(2, 0);

    plugin.synth.exportPatch(0, file("out.fxp"));
    const std::vector<unsigned char> bytes = folder.read("out.fxp");
    ASSERT_EQ(bytes.size(), 60 + sound.size());
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), bytes.begin() + 60));
    EXPECT_EQ(plugin.rowState(2, 0), programState) << "exporting loads no other sound";
}

// An empty path and a path in a missing folder both fail without pulses and without changing the
// load path, and the folder stays empty.
TEST_F(StateFxp, FailedExportChangesNothing)
{
    Plugin plugin(product());
    plugin.synth.setPresetLoadPath(0, "before.fxp");
    for (const std::string& target : {std::string(), file("no such folder/out.fxp")}) {
        SCOPED_TRACE(target);
        plugin.synth.exportPatch(0, target);
        EXPECT_EQ(pulses(plugin), 0u);
        EXPECT_EQ(plugin.synth.getPresetLoadPath(0), "before.fxp");
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// The export is renamed over its target: onto a node that is no regular
// file (at the target, or where the temporary file goes) it is refused with
// a message, without waiting on the node or replacing it.
TEST_F(StateFxp, ExportOntoANodeThatIsNoRegularFileIsRefused)
{
    Plugin plugin(product());
    plugin.synth.setPresetLoadPath(0, "before.fxp");
    ::TempFolder atTarget;
    ::TempFolder atTemporary;
    struct Row {
        SpecialNode node;
        std::string target;
    };
    std::vector<Row> rows;
    for (const SpecialNode& node : makeNodesThatAreNoRegularFile(atTarget, "target.fxp"))
        rows.push_back({node, node.path});
    // Nodes made under the temporary name are kept only when their path ends in .tmp. The target
    // is that path without the suffix, so the node sits where the temporary file would go.
    const std::string tmp = ".tmp";
    for (const SpecialNode& node : makeNodesThatAreNoRegularFile(atTemporary, "temp.fxp" + tmp)) {
        if (node.path.size() > tmp.size() && node.path.compare(node.path.size() - tmp.size(), tmp.size(), tmp) == 0)
            rows.push_back({node, node.path.substr(0, node.path.size() - tmp.size())});
    }
    // At least four cases are required across the two folders, so the loop cannot pass while
    // testing almost nothing.
    ASSERT_GE(rows.size(), 4u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target + " (" + row.node.what + ")");
        const std::size_t before = boxes.getCalls().size();
        {
            // The guard covers only the export call and is labelled with the node's kind.
            const HangGuard guard("exporting a preset onto " + row.node.what);
            plugin.synth.exportPatch(0, row.target);
        }
        const std::vector<MsgBoxCall> calls = boxes.getCalls();
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().caption, "Vostrak Save Error");
        EXPECT_EQ(calls.back().text, "Could not save to this file: it is not a regular file!\n" + row.node.path);
        std::error_code ignored;
        // The node is left as it was: still not a regular file.
        EXPECT_FALSE(std::filesystem::is_regular_file(row.node.path, ignored));
        EXPECT_EQ(pulses(plugin), 0u);
        EXPECT_EQ(plugin.synth.getPresetLoadPath(0), "before.fxp");
    }
}

// Four ids are accepted and three are refused, including a one-letter change and the lowercase
// form. An accepted file returns the chunk size and changes both the program and the load path; a
// refused one returns 0 and leaves the program as it was.
TEST_F(StateFxp, ImportAcceptsThisPluginAndItsRelativesOnly)
{
    Plugin source(product("s"));
    varyProgram(source.synth, 0, 9);
    const std::vector<unsigned char> program = source.getChunk(true);
    const std::vector<unsigned char> expected = source.rowState(2, 0);
    struct Case {
        const char id[5];
        bool accepted;
    };
    const Case cases[] = {{"ZqRK", true},  {"KRqZ", true},  {"ZUPE", true}, {"ZUPH", true},
                          {"ZqRL", false}, {"ABCD", false}, {"zqrk", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Plugin plugin(product(c.id));
        const std::vector<unsigned char> before = plugin.rowState(2, 0);
        folder.write("in.fxp", fxpFile(c.id, "In", program));
        // Clears earlier host calls, so the three pulses are counted for this import alone.
        host.clearCalls();
        const int result = plugin.synth.importPatch(0, file("in.fxp"));
        EXPECT_EQ(pulses(plugin), 3u) << "1.0, then 1.0 and 0.0, loaded or not";
        if (c.accepted) {
            EXPECT_EQ(result, static_cast<int>(program.size()));
            EXPECT_EQ(plugin.rowState(2, 0), expected);
            EXPECT_EQ(plugin.synth.getPresetLoadPath(0), file("in.fxp"));
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(plugin.rowState(2, 0), before);
        }
    }
}

// Every damaged file returns 0, leaves the program unchanged, and allocates nothing as large as 1u
// << 20 (1048576 bytes), even when it claims a far larger chunk.
TEST_F(StateFxp, ImportRefusesDamagedFilesWithoutAllocatingTheirClaims)
{
    Plugin source(product("s"));
    varyProgram(source.synth, 0, 9);
    const std::vector<unsigned char> good = fxpFile("ZqRK", "In", source.getChunk(true));
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    // Each chunk size is written over a good file, and none of them matches the chunk's real
    // length.
    for (const std::uint32_t size : {0u, 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000000u}) {
        std::vector<unsigned char> bytes = good;
        setFxpChunkSize(bytes, size);
        cases.push_back({"chunk size", bytes});
    }
    cases.push_back({"one byte short", std::vector<unsigned char>(good.begin(), good.end() - 1)});
    cases.push_back({"header only", std::vector<unsigned char>(good.begin(), good.begin() + 60)});
    cases.push_back({"cut in the header", std::vector<unsigned char>(good.begin(), good.begin() + 40)});
    cases.push_back({"empty", {}});
    std::vector<unsigned char> damaged = good;
    damaged[60 + 4] = 0xFF; // the first section's size runs past the chunk
    cases.push_back({"damaged chunk", damaged});

    Plugin plugin(product());
    const std::vector<unsigned char> before = plugin.rowState(2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("bad.fxp", c.bytes);
        const AllocationCounter allocations;
        EXPECT_EQ(plugin.synth.importPatch(0, file("bad.fxp")), 0);
        EXPECT_LT(allocations.largest(), 1u << 20);
        EXPECT_EQ(plugin.rowState(2, 0), before);
    }
    // A missing file and an empty path return 0 as well.
    EXPECT_EQ(plugin.synth.importPatch(0, file("missing.fxp")), 0);
    EXPECT_EQ(plugin.synth.importPatch(0, ""), 0);
}

TEST_F(StateFxp, FailedLoadThroughThePathSettingShowsTheShortenedPath)
{
    Plugin plugin(product());
    // 60 characters: shown as its first 16, "..." and its last 29.
    const std::string path = "C:\\Presets\\Some Bank Folder\\A Rather Long Preset Name XY.fxp";
    ASSERT_EQ(path.size(), 60u);
    plugin.synth.getSynGloIns().setFromText(0, SynGloIns_c::kPresetLoadPath, path.c_str());
    // Reporting the changed load-path text makes the synth try the load, and the failure shows
    // exactly one box.
    plugin.synth.onParaChanged(0, &plugin.synth.getSynGloIns(), SynGloIns_c::kPresetLoadPath);
    ASSERT_EQ(boxes.getCalls().size(), 1u);
    EXPECT_EQ(boxes.getCalls()[0].caption, "Vostrak Load Error");
    EXPECT_EQ(boxes.getCalls()[0].text,
              "Could not load this preset!\nC:\\Presets\\Some ...ather Long Preset Name XY.fxp");
}

// Paths up to 48 characters are shown whole. Longer ones show the first 16, "..." and the last 29
// characters, which is again 48 in all; for example, 300 characters are shown as 48.
TEST_F(StateFxp, ErrorTextShortensPathsLongerThan48Characters)
{
    const struct {
        std::size_t length;
        std::size_t shown;
    } cases[] = {{0, 0}, {48, 48}, {49, 48}, {60, 48}, {300, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string path;
        // Repeats the letters a to z, so the kept start and end of the path differ from each
        // other.
        for (std::size_t i = 0; i < c.length; ++i)
            path += static_cast<char>('a' + i % 26);
        const std::string text = Synth::presetLoadErrorText(path);
        const std::string prefix = "Could not load this preset!\n";
        ASSERT_EQ(text.substr(0, prefix.size()), prefix);
        const std::string shown = text.substr(prefix.size());
        EXPECT_EQ(shown.size(), c.shown);
        EXPECT_EQ(shown, c.length > 48 ? path.substr(0, 16) + "..." + path.substr(path.size() - 29) : path);
    }
}

} // namespace
} // namespace statetest
