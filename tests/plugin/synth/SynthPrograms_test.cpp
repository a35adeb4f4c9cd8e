// Host programs as preset files: names from a bank folder, selection from
// the host and the editor, stepping, bank selection, the start-up preset,
// the memo and the module folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>

#include "StateFixture.h"
#include "foundation/Registry.h"

using namespace vst;

namespace statetest {
namespace {

// Fixture for preset-file tests: writes preset files into a temporary folder and records, for each
// one, the program-module state expected after a load, so tests can compare the plug-in's row
// state against the file that was meant to load.
class StatePrograms : public StateTest {
protected:
    // 24 characters plus the terminator; programName checks that the terminator falls within these
    // bytes and that nothing past them changed.
    static constexpr std::size_t kHostNameBytes = 25;

    // Preset files in bank folders under the bank root of `productName`; each
    // file holds a program of its own, remembered as its program module's state.
    void writePresets(const std::string& productName, const std::string& bank, const std::vector<std::string>& files)
    {
        // A separate instance produces the presets' data, so the instance under test starts
        // untouched by them.
        Plugin source(product("source"));
        for (const std::string& file : files) {
            // The seed is pre-incremented across every call in one test, so each file gets a
            // different program; with equal states, loading the wrong file would still pass the
            // comparisons.
            varyProgram(source.synth, 0, ++seed);
            const std::filesystem::path relative = std::filesystem::path(productName + " Banks") / bank / file;
            folder.write(relative, fxpFile("ZqRK", file, source.getChunk(true)));
            // Keys have the form "bank/file", e.g. "Alpha/p2.fxp", which the tests use to look up
            // the state a load should produce.
            states[bank + "/" + file] = source.rowState(2, 0);
        }
    }
    void attach(Plugin& plugin)
    {
        // The data folder is set first and the preset lists are initialized after it; the tests
        // read names from that folder only after both steps.
        plugin.synth.setDataFolder(Path_c(folder.text()));
        plugin.synth.initPresetLists();
    }
    // The name as a host that gives the interface's 24 characters and the end gets it.
    std::string programName(Plugin& plugin, int index)
    {
        char text[64];
        // Filling with '#' shows where the plug-in wrote: any byte past the first 25 that is no
        // longer '#' was written beyond the host's buffer.
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(plugin.dispatch(effGetProgramNameIndexed, index, -1, text), 1);
        // A terminator within the first 25 bytes means the name has at most 24 characters.
        EXPECT_NE(std::memchr(text, '\0', kHostNameBytes), nullptr) << "at most 24 characters and the end";
        EXPECT_TRUE(std::all_of(text + kHostNameBytes, std::end(text), [](char c) { return c == '#'; }))
            << "nothing written past the host's buffer";
        return text;
    }
    std::string loadPath(Plugin& plugin) { return plugin.synth.getPresetLoadPath(0); }
    // A file's path as the plug-in holds it.
    std::string pluginPath(const std::string& productName, const std::string& bank, const std::string& file)
    {
        // The expected path goes through Path_c, the same conversion the plug-in applies, so the
        // string comparisons match its form of the path.
        return Path_c(folder.text(std::filesystem::path(productName + " Banks") / bank / file)).getText();
    }

    // Root of the bank folders; each test gets a fresh one.
    TempFolder folder;
    std::map<std::string, std::vector<unsigned char>> states;
    int seed = 0;
};

TEST_F(StatePrograms, NamesAreTheFileStemsOfTheCurrentBankInSortedOrder)
{
    const std::string name = product();
    // The expected order shows a case-insensitive sort of the whole file names, extension
    // included: a space sorts before '.', so "A very…" comes before "A.FXP", and '.' sorts before
    // '2', so "A" comes before "a2"; then "b" and "C".
    writePresets(name, "Alpha", {"b.fxp", "A.FXP", "a2.fxp", "C.fxp", "A very long preset name that goes on.fxp"});
    // A file that is not a preset gets no program: only the five presets are named.
    folder.write(std::filesystem::path(name + " Banks") / "Alpha" / "notes.txt", {1, 2, 3});
    Plugin plugin(name);
    attach(plugin);
    // Index 5 lies past the five presets and reads "unknown"; the long stem is cut to its first 24
    // characters, trailing space included.
    const std::vector<std::string> expected = {"A very long preset name ", "A", "a2", "b", "C", "unknown"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(programName(plugin, i), expected[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(plugin.synth.programName(0), "A very long preset name tha") << "the editor and files keep 27 characters";
    char text[64] = "untouched";
    // Out-of-range indexes, high or negative, return 0 and leave the buffer unchanged.
    EXPECT_EQ(plugin.dispatch(effGetProgramNameIndexed, 208, -1, text), 0);
    EXPECT_EQ(plugin.dispatch(effGetProgramNameIndexed, -1, -1, text), 0);
    EXPECT_STREQ(text, "untouched");
    std::memset(text, '#', sizeof text);
    // This call takes no program index: it reads program 0 of the current instrument, cut to the
    // same 24 characters as the indexed query.
    plugin.dispatch(effGetProgramName, 0, 0, text);
    EXPECT_STREQ(text, "A very long preset name ") << "program 0 of the current instrument";
    EXPECT_TRUE(std::all_of(text + kHostNameBytes, std::end(text), [](char c) { return c == '#'; }));
}

TEST_F(StatePrograms, HostProgramChangeLoadsThatPresetExceptRightAfterSetChunk)
{
    const std::string name = product();
    writePresets(name, "Alpha", {"p0.fxp", "p1.fxp", "p2.fxp", "p3.fxp"});
    Plugin plugin(name);
    attach(plugin);
    plugin.dispatch(effSetProgram, 0, 2);
    // The checks run after an idle call, so they also see a load that is completed there.
    plugin.idle();
    EXPECT_EQ(plugin.dispatch(effGetProgram), 2);
    EXPECT_EQ(plugin.synth.getProgramOf(0), 2);
    // The row state matches the one recorded for p2.fxp, so the file's program was loaded and not
    // only the index changed.
    EXPECT_EQ(plugin.rowState(2, 0), states["Alpha/p2.fxp"]);
    EXPECT_EQ(loadPath(plugin), pluginPath(name, "Alpha", "p2.fxp"));

    // Within a second of setChunk the request only asks the host to show the program again.
    const std::vector<unsigned char> bank = plugin.getChunk(false);
    // Restoring a bank chunk starts the one-second window described above.
    ASSERT_GT(plugin.setChunk(bank, false), 0);
    // Display updates are counted before the request, so the later check sees exactly one more.
    const std::size_t updates = host.callsOf(audioMasterUpdateDisplay, plugin.effect).size();
    plugin.dispatch(effSetProgram, 0, 3);
    plugin.idle();
    // Both the program index and the sound stay at p2: p3 was not loaded.
    EXPECT_EQ(plugin.synth.getProgramOf(0), 2);
    EXPECT_EQ(plugin.rowState(2, 0), states["Alpha/p2.fxp"]);
    EXPECT_EQ(host.callsOf(audioMasterUpdateDisplay, plugin.effect).size(), updates + 1);
}

TEST_F(StatePrograms, SteppingStopsAtBothEnds)
{
    const std::string name = product();
    writePresets(name, "Alpha", {"p0.fxp", "p1.fxp", "p2.fxp"});
    Plugin plugin(name);
    attach(plugin);
    struct Step {
        int key;
        int expected;
    };
    // Keys: 11 left and 14 down step back, 12 up and 13 right step on.
    const Step steps[] = {{13, 1}, {12, 2}, {12, 2}, {13, 2}, {11, 1}, {14, 0}, {14, 0}, {11, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        // Each of the four stepping keys counts as handled, even when the step is held at an end.
        EXPECT_TRUE(plugin.synth.onKey(step.key));
        EXPECT_EQ(plugin.synth.getProgramOf(0), step.expected);
        EXPECT_EQ(plugin.dispatch(effGetProgram), step.expected);
    }
    EXPECT_EQ(plugin.rowState(2, 0), states["Alpha/p0.fxp"]);
    // Keys 10 and 15, just outside the range 11 to 14, are not handled.
    EXPECT_FALSE(plugin.synth.onKey(10));
    EXPECT_FALSE(plugin.synth.onKey(15));
}

TEST_F(StatePrograms, SelectingABankLoadsItsFirstPresetOrNothing)
{
    const std::string name = product();
    writePresets(name, "Alpha", {"a0.fxp", "a1.fxp"});
    writePresets(name, "Beta", {"b0.fxp", "b1.fxp"});
    // An empty bank folder: in sorted order Alpha, Beta and Gamma are banks 0, 1 and 2.
    std::filesystem::create_directories(folder.path() / (name + " Banks") / "Gamma");
    Plugin plugin(name);
    attach(plugin);
    // Starting on a1 makes the switch to the other bank's first preset visible.
    plugin.synth.selectPreset(0, 1);
    ASSERT_EQ(plugin.rowState(2, 0), states["Alpha/a1.fxp"]);

    // Bank 1 is Beta: the program goes back to 0, b0 is loaded, and the names now come from Beta.
    plugin.synth.selectBankEntry(0, 1, false);
    EXPECT_EQ(plugin.synth.getSynGloIns().getValue(0, SynGloIns_c::kBank), 1);
    EXPECT_EQ(plugin.synth.getProgramOf(0), 0);
    EXPECT_EQ(plugin.rowState(2, 0), states["Beta/b0.fxp"]);
    EXPECT_EQ(programName(plugin, 1), "b1");

    plugin.synth.selectPreset(0, 1);
    // Gamma has no preset: the bank setting and program index change, but b1's sound stays.
    plugin.synth.selectBankEntry(0, 2, false);
    EXPECT_EQ(plugin.synth.getSynGloIns().getValue(0, SynGloIns_c::kBank), 2);
    EXPECT_EQ(plugin.synth.getProgramOf(0), 0);
    EXPECT_EQ(plugin.rowState(2, 0), states["Beta/b1.fxp"]) << "an empty bank loads nothing";
    EXPECT_EQ(programName(plugin, 0), "unknown");

    // Index 3 lies past the three banks, so the setting keeps 2.
    plugin.synth.selectBankEntry(0, 3, false);
    EXPECT_EQ(plugin.synth.getSynGloIns().getValue(0, SynGloIns_c::kBank), 2) << "no such bank";
}

TEST_F(StatePrograms, SelectionOnlyActsOnTheCurrentInstrument)
{
    const std::string name = product();
    writePresets(name, "Alpha", {"a0.fxp", "a1.fxp"});
    Plugin plugin(name, 2);
    attach(plugin);
    const std::vector<unsigned char> before = plugin.rowState(2, 1);
    // Instrument 1 is not current yet (instrument 0 is), so neither its program nor its sound
    // changes.
    plugin.synth.selectPreset(1, 1);
    EXPECT_EQ(plugin.synth.getProgramOf(1), 0);
    EXPECT_EQ(plugin.rowState(2, 1), before);
    // Once instrument 1 is current, the same kind of call loads a0 into it.
    plugin.synth.setCurInstrument(1);
    plugin.synth.selectPreset(1, 0);
    EXPECT_EQ(plugin.rowState(2, 1), states["Alpha/a0.fxp"]);
}

TEST_F(StatePrograms, ImportedFileRepointsTheLists)
{
    const std::string name = product();
    writePresets(name, "Alpha", {"a0.fxp"});
    writePresets(name, "Beta", {"b0.fxp", "b1.fxp", "b2.fxp"});
    Plugin plugin(name);
    attach(plugin);
    const std::string file = pluginPath(name, "Beta", "b2.fxp");
    // Importing b2 while the lists show Alpha moves the bank setting to Beta (1) and the program
    // to b2's place in that bank (2); the names then list Beta.
    EXPECT_GT(plugin.synth.importPatch(0, file), 0);
    EXPECT_EQ(plugin.synth.getSynGloIns().getValue(0, SynGloIns_c::kBank), 1);
    EXPECT_EQ(plugin.synth.getProgramOf(0), 2);
    EXPECT_EQ(plugin.dispatch(effGetProgram), 2);
    EXPECT_EQ(loadPath(plugin), file);
    EXPECT_EQ(programName(plugin, 0), "b0");
}

TEST_F(StatePrograms, StartupPresetIsTriedOncePerInstance)
{
    const std::string name = product();
    writePresets(name, "Alpha", {"start.fxp"});
    // One pass uses an existing file, the other a path to a file that does not exist; both must
    // still count as one try.
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "present" : "missing");
        const std::string file = pluginPath(name, "Alpha", present ? "start.fxp" : "missing.fxp");
        // The path is stored in the settings before the instance is created; the try has already
        // run when the constructor returns.
        ASSERT_TRUE(writeRegString(name + "_SPP", file));
        // The log is cleared, so the count below includes only this instance's calls.
        host.clearCalls();
        Plugin plugin(name);
        EXPECT_TRUE(plugin.synth.isStartupDone());
        if (present) {
            EXPECT_EQ(plugin.rowState(2, 0), states["Alpha/start.fxp"]);
        }
        // Name queries and switching mains off and on must not start another try; the count below
        // would grow if they did.
        char text[64];
        plugin.dispatch(effGetProgramNameIndexed, 0, -1, text);
        plugin.dispatch(effMainsChanged, 0, 0);
        plugin.dispatch(effMainsChanged, 0, 1);
        plugin.dispatch(effGetProgramName, 0, 0, text);
        // One try pulses the preset parameter three times (1, 1, 0).
        EXPECT_EQ(host.callsOf(audioMasterAutomate, plugin.effect).size(), 3u);
    }
}

TEST_F(StatePrograms, MemoReturnsToTheRememberedPresetAndSound)
{
    const std::string name = product();
    writePresets(name, "Alpha", {"a0.fxp", "a1.fxp", "a2.fxp"});
    Plugin plugin(name);
    attach(plugin);
    plugin.synth.selectPreset(0, 1);
    // The loaded a1 is edited so that the remembered sound differs from any file; the checks below
    // can then tell the memo's sound from a reload of a1.
    varyProgram(plugin.synth, 0, 77);
    const std::vector<unsigned char> edited = plugin.rowState(2, 0);
    plugin.synth.rememberBankPreset(0);
    EXPECT_TRUE(plugin.synth.isMemoSet());
    // No preset has been loaded since the memo, so applying it leaves the sound as it is.
    plugin.synth.applyBankIndex(0);
    EXPECT_EQ(plugin.rowState(2, 0), edited) << "nothing imported since: nothing to return to";

    // Browsing to a2 counts as an import since the memo.
    plugin.synth.selectPreset(0, 2);
    EXPECT_TRUE(plugin.synth.isImportedSinceMemo());
    // Applying the memo now returns to program 1 with the edited sound, not with a1's file state.
    plugin.synth.applyBankIndex(0);
    EXPECT_EQ(plugin.synth.getProgramOf(0), 1);
    EXPECT_EQ(plugin.rowState(2, 0), edited) << "the sound from before browsing";

    plugin.synth.stepPreset(0, true);
    EXPECT_FALSE(plugin.synth.isMemoSet()) << "a step clears the memo";
}

TEST_F(StatePrograms, ModuleFolderIsNamedOnceInTheSettings)
{
    const std::string name = product();
    Plugin plugin(name);
    // Only the data folder is set here: preset lists are not needed for the module folder.
    plugin.synth.setDataFolder(Path_c(folder.text()));
    const std::string valueName = name + "_MOD_Filter";
    // With no value stored, the first call writes the default: the data folder, then "<product>
    // Banks\Modules\Filter", joined with backslashes.
    plugin.synth.initModuleFolder("Filter");
    std::string value;
    EXPECT_TRUE(readRegString(valueName, &value));
    EXPECT_EQ(value, Path_c(folder.text()).getText() + "\\" + name + " Banks\\Modules\\Filter");
    // A value that is already present is kept: the second call does not overwrite it.
    ASSERT_TRUE(writeRegString(valueName, "C:\\Elsewhere"));
    plugin.synth.initModuleFolder("Filter");
    EXPECT_TRUE(readRegString(valueName, &value));
    EXPECT_EQ(value, "C:\\Elsewhere");
    // Removes the value this test left in the settings.
    deleteRegValue(valueName);
}

TEST_F(StatePrograms, ProgramNameIsTheProgramModulesNameText)
{
    Plugin plugin(product());
    char name[] = "Lead Sound";
    // The name set through the host for program 0 lands in the program globals' kPrgName text,
    // which is read back below.
    plugin.dispatch(effSetProgramName, 0, 0, name);
    char text[64] = {};
    plugin.synth.getProgramGlobals()->getText(0, kPrgName, text, sizeof text);
    EXPECT_STREQ(text, "Lead Sound");
}

} // namespace
} // namespace statetest
