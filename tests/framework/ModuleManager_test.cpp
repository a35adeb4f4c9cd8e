/*
 * Tests ModuleManager_c against TestModule, a small Part_c with a level, a wave list, a name text
 * and a float array that records its updates and parameter changes. The fixture gives two modules
 * of different type ids three sets each on a SettingsHost with three instruments; edit makes a set
 * distinct and section serialises one set for byte comparisons. Files, clipboards and commands are
 * checked for what they write, what they refuse without changing anything, and the events and
 * dialogs they cause.
 */
#include "framework/ModuleManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/FileDialog.h"
#include "foundation/HangGuard.h"
#include "foundation/MsgBoxScript.h"
#include "foundation/Registry.h"
#include "foundation/SaveTargets.h"
#include "framework/ChunkSection.h"
#include "framework/SectionBlob.h"
#include "framework/SettingsHost.h"
#include "framework/TestFiles.h"
#include "support/AllocationCounter.h"
#include "support/ScriptedFileDialog.h"

namespace {

enum { pLevel, pWave, pName, pTable, pCount };
constexpr char kWaves[] = "Saw Sqr Sine";

class TestModule : public Part_c {
public:
    // arrayLength sets the Table length, which the copy-size test raises to reach the size limit.
    explicit TestModule(std::int32_t id, int arrayLength = 8) : id(id), arrayLength(arrayLength) {}
    std::int32_t getTypeId() const override { return id; }
    void defineParas(ParaSet_c*& classSet, int sets) override
    {
        if (!createParas(classSet, sets, pCount))
            return;
        Parameter_c* row = paras->getParas(0);
        // Level's 5 here is the value kReset returns it to in the command test.
        row[pLevel].initNumeric("Level", "", 0.0f, -100, 100, 0, 5);
        row[pWave].initList("Wave", "", 0, 2, 4, 1, kWaves);
        row[pName].initText("Name", false, false, "Init");
        row[pTable].initArray("Table", arrayLength);
        paras->copyFirstSet();
    }
    void update(int code, int set, int para) override { updates.push_back({code, set, para}); }
    // Records each change and still runs Part_c's handling; a whole-set load ends with -1.
    bool paraChanged(int set, int para) override
    {
        changes.push_back(para);
        return Part_c::paraChanged(set, para);
    }

    struct Update {
        int code, set, para;
    };
    std::vector<Update> updates;
    std::vector<int> changes;

private:
    std::int32_t id;
    int arrayLength;
};

// The plug-in's side of the file dialogs.
class DialogOwner : public FileDialogOwner_i {
public:
    Path_c getLibraryPath() override { return Path_c("C:\\Lib\\Banks"); }
    void* getDialogParentWindow() override { return nullptr; }
};

// Written little-endian, this id puts its characters into the file backwards, as the save test
// checks.
constexpr std::int32_t kEnvId = makeTypeId('M', 'E', '0', '3');
constexpr std::int32_t kFilterId = makeTypeId('V', 'F', 'S', '0');

struct Modules : ::testing::Test {
    Modules()
    {
        // With three instruments set 3 has none, which the refused-files test relies on.
        host.instruments = 3;
        for (TestModule* m : {&env, &filter}) {
            m->bind(&host, nullptr);
            m->checkReady();
        }
        env.defineParas(envSet, 3);
        filter.defineParas(filterSet, 3);
    }
    void edit(TestModule& m, int set, int level, const char* name)
    {
        ParaSet_c* p = m.getParaSet();
        p->setValue(set, pLevel, level);
        p->setValue(set, pWave, 2);
        p->setFromText(set, pName, name);
        // Table item 3 becomes a quarter of the level, so the array differs between edits as well.
        p->getPara(set, pTable)->setArrayItem(3, 0.25f * static_cast<float>(level));
    }
    std::vector<unsigned char> section(TestModule& m, int set) { return writeSection(*m.getParaSet(), set); }

    SettingsHost host;
    ParaSet_c* envSet = nullptr;
    ParaSet_c* filterSet = nullptr;
    TestModule env{kEnvId};
    TestModule filter{kFilterId};
    DialogOwner owner;
    ModuleManager_c manager{&host, &owner};
};

TEST_F(Modules, SaveThenLoadRestoresOneInstance)
{
    ScopedTestFile file(".mod");
    edit(env, 1, 42, "Pluck");
    edit(env, 2, -7, "Pad");
    // The bytes are taken before saving, so the file must match the in-memory section exactly.
    const std::vector<unsigned char> saved = section(env, 1);
    ASSERT_TRUE(manager.saveFile(&env, file.path(), 1));

    const std::vector<unsigned char> bytes = file.read();
    EXPECT_EQ(bytes, saved);
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "30EM");
    // The size word at offset 4 holds the whole section length, here the file length.
    EXPECT_EQ(readLe32(bytes.data() + 4), static_cast<std::int32_t>(bytes.size()));

    edit(env, 1, 99, "Changed");
    const std::vector<unsigned char> other = section(env, 2);
    ASSERT_TRUE(manager.loadFile(&env, file.path(), 1));
    EXPECT_EQ(section(env, 1), saved);
    EXPECT_EQ(section(env, 2), other);
    // Only instrument 1 is switched off, stopped, initialised and switched back on around the
    // load.
    EXPECT_EQ(host.events, (std::vector<std::string>{"off 1", "stop 1", "init 1", "on 1"}));
    ASSERT_FALSE(env.changes.empty());
    EXPECT_EQ(env.changes.back(), -1);
}

TEST_F(Modules, RefusedFilesChangeNothing)
{
    edit(env, 0, 42, "Pluck");
    const std::vector<unsigned char> good = section(env, 0);
    // Copies the good section with only its size word replaced.
    auto withSize = [&](std::int32_t size) {
        std::vector<unsigned char> bytes = good;
        writeLe32(bytes.data() + 4, size);
        return bytes;
    };
    std::vector<unsigned char> wrongId = good;
    writeLe32(wrongId.data(), kFilterId);
    // Each row breaks one check: the type id, a size word that is not positive, shorter than the
    // 12-byte header, past the end of the file or huge, a file cut inside the size word, an empty
    // file, or a set with no instrument.
    struct Row {
        const char* what;
        std::vector<unsigned char> bytes;
        int set;
    } rows[] = {
        {"another module's id", wrongId, 0},
        {"size word 0", withSize(0), 0},
        {"negative size word", withSize(-5), 0},
        {"size word below a header", withSize(11), 0},
        {"size word one past the file", withSize(static_cast<std::int32_t>(good.size()) + 1), 0},
        {"size word 100 MB", withSize(100000000), 0},
        {"size word 0x7FFFFFFF", withSize(0x7FFFFFFF), 0},
        {"cut inside the size word", std::vector<unsigned char>(good.begin(), good.begin() + 6), 0},
        {"empty file", {}, 0},
        {"no instrument for the set", good, 3},
    };
    // Editing after the rows are built makes the current set differ from every file, so any load
    // that got through would show.
    edit(env, 0, 1, "Current");
    const std::vector<unsigned char> current = section(env, 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ScopedTestFile file(".mod");
        ASSERT_TRUE(file.write(r.bytes));
        host.events.clear();
        env.changes.clear();
        const AllocationCounter allocations;
        EXPECT_FALSE(manager.loadFile(&env, file.path(), r.set));
        // A huge size word must not make the loader allocate anything near that much.
        EXPECT_LT(allocations.largest(), 1000000u);
        EXPECT_EQ(section(env, 0), current);
        EXPECT_TRUE(host.events.empty());
        EXPECT_TRUE(env.changes.empty());
    }
    EXPECT_FALSE(manager.loadFile(&env, "no_such_module_file.mod", 0));
    EXPECT_FALSE(manager.loadFile(&env, "", 0));
    EXPECT_FALSE(manager.loadFile(nullptr, "x.mod", 0));
}

TEST_F(Modules, ShortSizeWordsReadOnlyWhatTheyCover)
{
    edit(env, 0, 42, "Pluck");
    std::vector<unsigned char> bytes = section(env, 0);
    writeLe32(bytes.data() + 4, 16); // header and "Level" only
    bytes.resize(40);                // the file may hold more than the section
    ScopedTestFile file(".mod");
    ASSERT_TRUE(file.write(bytes));
    edit(env, 0, 3, "Other");
    ASSERT_TRUE(manager.loadFile(&env, file.path(), 0));
    EXPECT_EQ(env.getValue(0, pLevel), 42);
    EXPECT_EQ(env.getValue(0, pWave), 2); // beyond the section: unchanged
}

TEST_F(Modules, WritesThatFailAreReported)
{
    const unsigned char bytes[] = {1, 2, 3, 4};
    // A folder that does not exist, zero bytes, null data and an empty path each make the write or
    // save fail.
    EXPECT_FALSE(manager.writeFile("no_such_folder_for_morva\\x.mod", bytes, 4));
    EXPECT_FALSE(manager.writeFile("x.mod", bytes, 0));
    EXPECT_FALSE(manager.writeFile("x.mod", nullptr, 4));
    EXPECT_FALSE(manager.saveFile(&env, "", 0));
    ScopedTestFile file(".mod");
    EXPECT_TRUE(manager.writeFile(file.path(), bytes, 4));
    EXPECT_EQ(file.read(), std::vector<unsigned char>(bytes, bytes + 4));
}

// A module file is saved only where nothing stands yet or a regular file
// does: anything else is refused with a message, without waiting on it or
// replacing it.
TEST_F(Modules, SaveOntoANodeThatIsNoRegularFileIsRefused)
{
    MsgBoxScript_c boxes;
    TempFolder folder;
    const std::vector<SpecialNode> nodes = makeNodesThatAreNoRegularFile(folder, "target.mod");
    ASSERT_FALSE(nodes.empty());
    for (const SpecialNode& node : nodes) {
        SCOPED_TRACE(node.what);
        const std::size_t before = boxes.getCalls().size();
        {
            // The guard spans just the save, the call that must not wait on the node.
            const HangGuard guard("saving a module file onto " + node.what);
            EXPECT_FALSE(manager.saveFile(&env, node.path, 0));
        }
        const std::vector<MsgBoxCall> calls = boxes.getCalls();
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().caption, "Vostrak Save Error");
        EXPECT_EQ(calls.back().text, "Could not save to this file: it is not a regular file!\n" + node.path);
        std::error_code ignored;
        // The node is still not a regular file: the refused save replaced nothing.
        EXPECT_FALSE(std::filesystem::is_regular_file(node.path, ignored));
    }
}

TEST_F(Modules, CopyAndPasteBetweenInstancesOfOneKind)
{
    edit(env, 0, 42, "Pluck");
    edit(filter, 0, -3, "Low");
    // Clipboard A holds env's set 0, clipboard B filter's set 0.
    ASSERT_TRUE(manager.copyA(&env, 0));
    ASSERT_TRUE(manager.copyB(&filter, 0));

    const std::vector<unsigned char> filterBefore = section(filter, 1);
    EXPECT_FALSE(manager.pasteA(&filter, 1)); // another kind of module
    EXPECT_EQ(section(filter, 1), filterBefore);

    EXPECT_TRUE(manager.pasteA(&env, 2));
    EXPECT_EQ(section(env, 2), section(env, 0));
    EXPECT_TRUE(manager.pasteB(&filter, 2));
    EXPECT_EQ(section(filter, 2), section(filter, 0));
    // Each paste initialises the instrument of its target set, 2, once.
    EXPECT_EQ(host.events, (std::vector<std::string>{"init 2", "init 2"}));
}

TEST_F(Modules, CopiesOf16384BytesOrMoreAreRefused)
{
    // Sections of 12 + 4 + (4 + 8) + (4 + 8) + (4 + 4n) bytes.
    struct Row {
        int arrayLength;
        bool copied;
    } rows[] = {{4084, true}, {4085, false}, {5000, false}}; // 16380, 16384, 20044 bytes
    edit(env, 0, 42, "Pluck");
    ASSERT_TRUE(manager.copyA(&env, 0));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.arrayLength);
        ParaSet_c* bigSet = nullptr;
        // big keeps env's type id, so only its size differs from env.
        TestModule big(kEnvId, r.arrayLength);
        big.bind(&host, nullptr);
        big.defineParas(bigSet, 1);
        EXPECT_EQ(big.getChunkSize(0), 44 + 4 * r.arrayLength);
        EXPECT_EQ(manager.copyB(&big, 0), r.copied);
    }
    EXPECT_TRUE(manager.pasteA(&env, 1)); // clipboard A is untouched
    EXPECT_EQ(section(env, 1), section(env, 0));
}

TEST_F(Modules, ClipboardAndResetCommands)
{
    edit(env, 0, 42, "Pluck");
    const Path_c noFolder;
    EXPECT_TRUE(manager.doCommand(&env, 0, ModuleManager_c::kCopyA, "Env", noFolder));
    EXPECT_TRUE(manager.doCommand(&env, 1, ModuleManager_c::kPasteA, "Env", noFolder));
    EXPECT_EQ(section(env, 1), section(env, 0));
    // Reset acts on set 0 only: its Level goes back to 5 while the pasted set 1 keeps 42.
    EXPECT_TRUE(manager.doCommand(&env, 0, ModuleManager_c::kReset, "Env", noFolder));
    EXPECT_EQ(env.getValue(0, pLevel), 5);
    EXPECT_EQ(env.getValue(1, pLevel), 42);
    EXPECT_EQ(host.events, (std::vector<std::string>{"init 1", "redraw", "redraw"}));
    ASSERT_GE(env.updates.size(), 2u);
    EXPECT_EQ(env.updates.back().code, Part_c::kUpdateProgram);
    EXPECT_EQ(env.updates.back().set, 0);
    EXPECT_FALSE(manager.doCommand(&env, 0, ModuleManager_c::kCopyA, "", noFolder));
    EXPECT_FALSE(manager.doCommand(&env, 0, 9, "Env", noFolder));
}

TEST_F(Modules, FileCommandsAskForThePath)
{
    // host.product points at a scoped product name, so the dialog's remembered value lands under
    // it.
    ScopedProductName product{{"_MOD_Env"}};
    host.product = product.get();
    ScopedTestFile file(".mod");
    ScriptedFileDialog dialog;
    const Path_c noFolder;
    edit(env, 1, 42, "Pluck");
    const std::vector<unsigned char> saved = section(env, 1);

    // The scripted dialog answers with the test file's path instead of asking.
    dialog.answer = file.path();
    EXPECT_TRUE(manager.doCommand(&env, 1, ModuleManager_c::kSave, "Env", noFolder));
    EXPECT_EQ(file.read(), saved);
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].mode, kFileDialogSave);
    EXPECT_EQ(dialog.requests[0].title, "Save Env Parameters");
    // The explicit length 22 keeps the embedded nulls: 14 characters of Env Parameters, a null, 5
    // of *.mod and two nulls.
    EXPECT_EQ(dialog.requests[0].filterBlock, std::string("Env Parameters\0*.mod\0\0", 22));
    std::string remembered;
    EXPECT_TRUE(readRegString(product.value("_MOD_Env"), &remembered)); // the dialog's own name

    edit(env, 1, 7, "Other");
    host.events.clear();
    EXPECT_TRUE(manager.doCommand(&env, 1, ModuleManager_c::kLoad, "Env", noFolder));
    EXPECT_EQ(section(env, 1), saved);
    EXPECT_EQ(dialog.requests.back().mode, kFileDialogOpen);
    EXPECT_EQ(dialog.requests.back().title, "Load Env Parameters");
    // A load first sets up the module folder, switches instrument 1 off and on around the load,
    // then redraws.
    EXPECT_EQ(host.events, (std::vector<std::string>{"folder Env", "off 1", "stop 1", "init 1", "on 1", "redraw"}));
    EXPECT_EQ(env.updates.back().code, Part_c::kUpdateProgram);

    // Cancelled: a load only updates and redraws; a save does nothing.
    dialog.answer.clear();
    host.events.clear();
    EXPECT_FALSE(manager.doCommand(&env, 1, ModuleManager_c::kLoad, "Env", noFolder));
    EXPECT_FALSE(manager.doCommand(&env, 1, ModuleManager_c::kSave, "Env", noFolder));
    // The cancelled load still redraws; each request sets up the module folder first.
    EXPECT_EQ(host.events, (std::vector<std::string>{"folder Env", "redraw", "folder Env"}));

    // A given folder is where the dialog starts; no module folder is set up.
    host.events.clear();
    EXPECT_FALSE(manager.doCommand(&env, 1, ModuleManager_c::kLoad, "Env", Path_c("..\\Modules")));
    // ..\Modules is taken relative to the owner's library path, C:\Lib\Banks.
    EXPECT_EQ(dialog.requests.back().initialFolder.getText(), "C:\\Lib\\Modules");
    EXPECT_EQ(host.events, (std::vector<std::string>{"redraw"}));
    // Removes the dialog's remembered value so later tests start without it.
    deleteRegValue(FileDialog_c::kDefaultName);

    ModuleManager_c withoutOwner(&host, nullptr);
    dialog.requests.clear();
    // Without an owner no dialog is opened and the answer is empty.
    EXPECT_TRUE(withoutOwner.askFileName("Env", "*.mod", true, noFolder).isEmpty());
    EXPECT_TRUE(dialog.requests.empty());
}

} // namespace
