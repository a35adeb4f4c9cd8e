/*
 * Tests ECS2_c, a table of 128 controller assignments kept as a parameter set: each slot maps a
 * MIDI channel and controller, or an NRPN number, to a parameter with controller and parameter
 * ranges, a group and inversion. The fixture binds it to a SettingsHost, defines its global set,
 * marks it ready and gives it a settable clock. Tests assign slots directly or learn them by
 * touching a parameter and then sending a controller, match incoming controllers, switch the Mode
 * list to clear, restore, load or save, and check what is stored under the product's registry
 * value.
 */
#include "framework/ECS2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/MsgBoxScript.h"
#include "foundation/Registry.h"
#include "framework/SectionBlob.h"
#include "framework/SettingsHost.h"

namespace {

// A global the tests advance by hand; it only grows, so only gaps between increments matter.
std::uint32_t gNow = 1000;
std::uint32_t fakeClock()
{
    return gNow;
}

// Uppercase hex, high nibble first: the form in which a written section can be compared with
// stored().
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

class Ecs : public ::testing::Test {
protected:
    // host and product are declared before ecs, so both exist when ecs takes their address and
    // name; set is filled in by defineGlobalParas through its reference.
    Ecs()
    {
        ecs.bind(&host, nullptr);
        ecs.defineGlobalParas(set);
        ecs.checkReady();
        ecs.setClock(fakeClock);
    }

    // Reads the whole record and writes it back, so the slot's channel, controller and parameter
    // stay as they were.
    void setRange(int n, int minCC, int maxCC, float minPar = 0.0f, float maxPar = 1.0f)
    {
        EcsAssignment r = ecs.getRecord(n);
        r.minCC = minCC;
        r.maxCC = maxCC;
        r.minPar = minPar;
        r.maxPar = maxPar;
        ecs.setRecord(n, r);
    }
    // Goes through setValue so the mode's side effects run; the learning test shows it also turns
    // kOnOff on.
    void startLearning() { ecs.setValue(0, ECS2_c::kMode, ECS2_c::kModeLearn); }
    // Empty when the value is absent, as after deleteRegValue.
    std::string stored() const
    {
        std::string out;
        readRegString(product.value("ECS2"), &out);
        return out;
    }
    // Scans all 128 slots rather than stopping at the first free one.
    int inUse() const
    {
        int count = 0;
        for (int n = 0; n < ECS2_c::kSlots; ++n)
            count += ecs.getRecord(n).mode != 0 ? 1 : 0;
        return count;
    }

    ScopedProductName product{{"ECS2"}};
    SettingsHost host;
    ParaSet_c* set = nullptr;
    ECS2_c ecs{&host, product.get()};
};

TEST_F(Ecs, TableLayoutAndDefaultRecord)
{
    EXPECT_EQ(ecs.getTypeId(), 0x45435332);
    // 1415 is 7 global entries (six numbers and Mode) plus 128 slots of 11 (ten numbers and a mode
    // list).
    EXPECT_EQ(ecs.getParaSet()->getParaCount(), 1415);
    // 12 header + 6 numbers + the "Mode" list (4 + 12), then per slot 10
    // numbers and its mode list: 12 + 24 + 16 + 128 x 56.
    EXPECT_EQ(ecs.getChunkSize(0), 7220);
    EXPECT_EQ(ecs.getValueName(), product.get() + "ECS2");
    const EcsAssignment r = ecs.getRecord(127);
    EXPECT_EQ(r.maxCC, 127);
    EXPECT_FLOAT_EQ(r.maxPar, 1.0f);
    EXPECT_EQ(r.insIdx, 0);
    EXPECT_EQ(r.mode, 0);
    std::string mode;
    ecs.getDisplay(0, ECS2_c::kMode, mode);
    EXPECT_EQ(mode, "Off      ");
}

TEST_F(Ecs, ControllerValuesToParameterValues)
{
    // Rows pin both ends and the middle, a value below the range (20 on 100..127 gives 0), a
    // one-step range, equal bounds (0.5), reversed bounds and a parameter range, where 64 on
    // 0.2..0.6 gives its middle, 0.4.
    struct Row {
        int minCC, maxCC;
        float minPar, maxPar;
        int value;
        float expected;
    } rows[] = {
        {0, 127, 0.0f, 1.0f, 0, 0.0f},     {0, 127, 0.0f, 1.0f, 64, 0.5f},    {0, 127, 0.0f, 1.0f, 127, 1.0f},
        {0, 127, 0.0f, 1.0f, 32, 0.25f},   {100, 127, 0.0f, 1.0f, 100, 0.0f}, {100, 127, 0.0f, 1.0f, 114, 0.5f},
        {100, 127, 0.0f, 1.0f, 127, 1.0f}, {100, 127, 0.0f, 1.0f, 20, 0.0f},  {10, 12, 0.0f, 1.0f, 11, 0.5f},
        {10, 12, 0.0f, 1.0f, 12, 1.0f},    {0, 1, 0.0f, 1.0f, 0, 0.0f},       {0, 1, 0.0f, 1.0f, 1, 1.0f},
        {50, 50, 0.0f, 1.0f, 90, 0.5f},    {127, 0, 0.0f, 1.0f, 127, 1.0f},   {0, 127, 0.2f, 0.6f, 64, 0.4f},
        {0, 127, 0.2f, 0.6f, 127, 0.6f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.minCC) + ".." + std::to_string(r.maxCC) + " value " + std::to_string(r.value));
        setRange(5, r.minCC, r.maxCC, r.minPar, r.maxPar);
        EXPECT_NEAR(ecs.ccToNorm(5, r.value), r.expected, 1e-6);
    }
}

TEST_F(Ecs, ParameterValuesToOutgoingControllerValues)
{
    struct Row {
        int minCC, maxCC;
        float minPar, maxPar;
        float x;
        int expected;
    } rows[] = {
        {0, 127, 0.0f, 1.0f, 0.0f, 0},
        {0, 127, 0.0f, 1.0f, 0.5f, 64},
        {0, 127, 0.0f, 1.0f, 1.0f, 127},
        {0, 127, 0.0f, 1.0f, 0.25f, 32},
        {0, 126, 0.0f, 1.0f, 1.0f, 126},
        {0, 126, 0.0f, 1.0f, 0.5f, 63},
        // Positions within a narrow parameter range, not parameter values.
        {0, 127, 0.0f, 0.2f, 0.05f, 32},
        {0, 127, 0.0f, 0.2f, 0.1f, 64},
        {0, 127, 0.0f, 0.2f, 0.2f, 127},
        {0, 127, 0.6f, 1.0f, 0.7f, 32},
        {0, 127, 0.6f, 1.0f, 0.3f, 0},
        {100, 127, 0.0f, 1.0f, 0.5f, 114},
        {0, 1, 0.0f, 1.0f, 1.0f, 1},
        {0, 1, 0.0f, 1.0f, 0.0f, 0},
        {127, 0, 0.0f, 1.0f, 0.0f, 127},
        {127, 0, 0.0f, 1.0f, 1.0f, 0},
        {40, 40, 0.0f, 1.0f, 0.7f, 40},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.minCC) + ".." + std::to_string(r.maxCC) + " x " + std::to_string(r.x));
        setRange(9, r.minCC, r.maxCC, r.minPar, r.maxPar);
        // The value is placed within the slot's parameter range and that position mapped onto the
        // controller range: 0.7 on 0.6..1.0 is a quarter of the way and gives 32, 0.3 below the
        // range gives 0, and reversed bounds 127..0 send 127 for 0.
        EXPECT_EQ(ecs.mapValue(9, r.x), r.expected);
    }
}

TEST_F(Ecs, NrpnSelectsTheNumberThatIncrementsDrive)
{
    // 130 lies above the 0..127 controllers, so it names an NRPN number: CC99 value 1 and CC98
    // value 2 below select 1 x 128 + 2 = 130.
    ecs.assign(0, 130, 0, 12, true, 0);
    ecs.assign(0, 5, 0, 13, true, 0);
    int position = -1;
    EcsMatch match;
    // Without a selector, the increment's own value is the number.
    EXPECT_TRUE(ecs.nextAssignment(0, 96, 5, position, match));
    EXPECT_EQ(match.parameter, 13);
    position = -1;
    // The selectors 99 and 98 match nothing themselves; they only set the number a following 96 or
    // 97 drives.
    EXPECT_FALSE(ecs.nextAssignment(0, 99, 1, position, match));
    EXPECT_FALSE(ecs.nextAssignment(0, 98, 2, position, match));
    EXPECT_TRUE(ecs.nextAssignment(0, 96, 0, position, match));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(match.parameter, 12);
    EXPECT_EQ(match.type, ECS2_c::kTypeIncrement);
    EXPECT_FALSE(ecs.nextAssignment(0, 96, 0, position, match)); // no further match
    position = -1;
    // The selection stays in force: a decrement, CC97, on the same channel drives parameter 12 as
    // well.
    EXPECT_TRUE(ecs.nextAssignment(0, 97, 127, position, match));
    EXPECT_EQ(match.type, ECS2_c::kTypeDecrement);
    EXPECT_EQ(match.parameter, 12);
}

TEST_F(Ecs, IncrementsAccelerateWhenTheyComeQuickly)
{
    ecs.assign(0, 96, 0, 12, true, 0); // plain data increments (no NRPN selected)
    ecs.assign(0, 96, 0, 14, true, 0);
    // The gap since the previous increment on the same parameter sets the acceleration: gaps of 0,
    // 5 and 25 give 1, 100 gives about 0.044, 500 and 2000 give 0.
    struct Row {
        std::uint32_t after;
        float acceleration;
    } rows[] = {{5, 1.0f}, {25, 1.0f}, {0, 1.0f}, {100, 0.04432133f}, {500, 0.0f}, {2000, 0.0f}};
    int position = -1;
    EcsMatch match;
    ASSERT_TRUE(ecs.nextAssignment(0, 96, 96, position, match));
    EXPECT_EQ(match.acceleration, 0.0f); // nothing before
    for (const Row& r : rows) {
        SCOPED_TRACE(r.after);
        gNow += r.after;
        position = -1;
        ASSERT_TRUE(ecs.nextAssignment(0, 96, 96, position, match));
        EXPECT_NEAR(match.acceleration, r.acceleration, 1e-5);
        // The second match drives another parameter: no acceleration.
        ASSERT_TRUE(ecs.nextAssignment(0, 96, 96, position, match));
        EXPECT_EQ(match.parameter, 14);
        EXPECT_EQ(match.acceleration, 0.0f);
        gNow += 10000; // the next round starts fresh on parameter 12
        position = -1;
        ASSERT_TRUE(ecs.nextAssignment(0, 96, 96, position, match));
        ASSERT_TRUE(ecs.nextAssignment(0, 96, 96, position, match));
        // The calls at the new time leave parameter 12's last increment at that time, so the next
        // row's gap is measured from it.
        position = -1;
        ASSERT_TRUE(ecs.nextAssignment(0, 96, 96, position, match));
    }
}

TEST_F(Ecs, MatchesByChannelControllerAndGroup)
{
    ecs.assign(2, 7, 0, 10, true, 0);
    ecs.assign(2, 7, 1, 11, true, 2);
    ecs.assign(3, 7, 0, 12, true, 0);
    // A negative parameter assigns the same controller inverted; the match reports parameter 13
    // with inverted set.
    ecs.assign(2, 7, 0, -13, true, 0);
    // Group 0 slots match whatever group is active, the group 2 slot only while group 2 is, and
    // channel 3's slot never answers channel 2.
    struct Row {
        int activeGroup;
        std::vector<int> parameters;
    } rows[] = {{1, {10, 13}}, {2, {10, 11, 13}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.activeGroup);
        ecs.getParaSet()->setValue(0, ECS2_c::kActiveGroup, r.activeGroup);
        std::vector<int> found;
        int position = -1;
        EcsMatch match;
        while (ecs.nextAssignment(2, 7, 100, position, match))
            found.push_back(match.parameter);
        EXPECT_EQ(found, r.parameters);
        // The failing call that ends the loop leaves match holding the last hit, the inverted 13.
        EXPECT_TRUE(match.inverted);
    }
    int channel = -1, controller = -1, instrument = -1, parameter = -1, slot = -1;
    EXPECT_TRUE(ecs.getAssignment(3, channel, controller, instrument, parameter));
    EXPECT_EQ(parameter, 13);
    EXPECT_FALSE(ecs.getAssignment(4, channel, controller, instrument, parameter));
    // The search for parameter 13 finds slot 3 when the third argument is 0, as in its assign
    // call, and nothing with 1.
    EXPECT_TRUE(ecs.findByControl(0, 13, 0, channel, controller, slot));
    EXPECT_EQ(slot, 3);
    EXPECT_FALSE(ecs.findByControl(0, 13, 1, channel, controller, slot));
}

TEST_F(Ecs, LearningAssignsTheNextControllerToTheTouchedParameter)
{
    ecs.touchParameter(0, 12); // not learning: ignored
    ecs.learnControl(0, 20, 64);
    EXPECT_EQ(inUse(), 0);

    startLearning();
    EXPECT_TRUE(ecs.isLearning());
    EXPECT_TRUE(ecs.isOn(0, ECS2_c::kOnOff));
    ecs.touchParameter(0, 12);
    // The learn fills the first free slot, 0, with the channel and controller just sent and the
    // touched parameter; mode 1 marks it used.
    ecs.learnControl(3, 20, 64);
    EcsAssignment r = ecs.getRecord(0);
    EXPECT_EQ(r.ccIdx, 20);
    EXPECT_EQ(r.midiCh, 3);
    EXPECT_EQ(r.editIdx, 12);
    EXPECT_EQ(r.mode, 1);
    ecs.learnControl(3, 21, 64); // nothing touched any more
    EXPECT_EQ(inUse(), 1);

    // The same parameter again takes its own slot; another gets the next.
    ecs.touchParameter(0, 12);
    // Touching 12 again rewrites slot 0 with controller 30 rather than taking a second slot.
    ecs.learnControl(1, 30, 0);
    ecs.touchParameter(0, 40);
    ecs.learnControl(1, 31, 0);
    EXPECT_EQ(inUse(), 2);
    EXPECT_EQ(ecs.getRecord(0).ccIdx, 30);
    EXPECT_EQ(ecs.getRecord(1).editIdx, 40);

    // An NRPN selector does not complete a learn; the increment after it does.
    ecs.setLearnInverted(true);
    ecs.touchParameter(0, 50);
    // 99 then 98 select 3 x 128 + 4 = 388, which the increment then learns; inverted learning
    // stores the parameter negated.
    ecs.learnControl(0, 99, 3);
    ecs.learnControl(0, 98, 4);
    EXPECT_EQ(inUse(), 2);
    ecs.learnControl(0, 96, 0);
    EXPECT_EQ(ecs.getRecord(2).ccIdx, 3 * 128 + 4);
    EXPECT_EQ(ecs.getRecord(2).editIdx, -50);
}

TEST_F(Ecs, AFullTableAnswers128)
{
    // Fills every slot, slot n with controller n and parameter n.
    for (int n = 0; n < ECS2_c::kSlots; ++n)
        ASSERT_EQ(ecs.assign(0, n, 0, n, true, 0), n);
    // 128, one past the last slot, means no slot was given.
    EXPECT_EQ(ecs.assign(0, 1, 0, 500, false, 0), 128);
    EXPECT_EQ(ecs.assign(0, 1, 0, 7, true, 0), 128);
    // With the flag false a parameter already in the table reuses its slot, here 7, even in a full
    // table; parameter 500 has none and gets 128.
    EXPECT_EQ(ecs.assign(0, 99, 0, 7, false, 0), 7); // the pair's own slot
    EXPECT_EQ(ecs.getRecord(7).ccIdx, 99);
}

TEST_F(Ecs, RemovingMovesLaterAssignmentsDown)
{
    // Removing a parameter removes every slot that drives it, inverted ones too, and closes the
    // gaps: {-2, 1, 2} leaves only 1, in slot 0.
    struct Row {
        const char* what;
        std::vector<int> parameters;
        int removed;
        std::vector<int> left;
    } rows[] = {{"middle of three", {1, 2, 3}, 2, {1, 3}},
                {"neighbours", {1, 2, 2, 3}, 2, {1, 3}},
                {"inverted counts", {-2, 1, 2}, 2, {1}},
                {"first and last", {2, 1, 2}, 2, {1}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ecs.clearAll();
        for (int p : r.parameters)
            ecs.assign(0, 10, 0, p, true, 0);
        ecs.removeAssignment(0, r.removed); // learning off: ignored
        EXPECT_EQ(inUse(), static_cast<int>(r.parameters.size()));
        // Removal acts only while kOnOff is on; it is set straight on the set.
        ecs.getParaSet()->setValue(0, ECS2_c::kOnOff, 1);
        ecs.removeAssignment(0, r.removed);
        std::vector<int> left;
        for (int n = 0; n < ECS2_c::kSlots && ecs.getRecord(n).mode != 0; ++n)
            left.push_back(ecs.getRecord(n).editIdx);
        EXPECT_EQ(left, r.left);
        EXPECT_EQ(inUse(), static_cast<int>(r.left.size()));
        EXPECT_EQ(ecs.getRecord(127).maxCC, 127);
    }
}

TEST_F(Ecs, ClearModeUnassignsTouchedParameters)
{
    ecs.assign(0, 10, 0, 4, true, 0);
    ecs.assign(0, 11, 0, 5, true, 0);
    ecs.setValue(0, ECS2_c::kMode, ECS2_c::kModeClear);
    EXPECT_TRUE(ecs.isClearMode());
    // In clear mode a touch removes the parameter's slot, and slot 1 moves down to 0.
    ecs.touchParameter(0, 4);
    EXPECT_EQ(inUse(), 1);
    EXPECT_EQ(ecs.getRecord(0).editIdx, 5);
}

TEST_F(Ecs, ClearAllAsksAndStoresTheEmptyTable)
{
    ParaSet_c* emptySet = nullptr;
    SettingsHost otherHost;
    // A second table, never given assignments, gives the bytes an emptied table is stored as.
    ECS2_c empty(&otherHost, "unused");
    empty.defineGlobalParas(emptySet);
    // The table is stored before "Mode" returns to "Off".
    emptySet->setValue(0, ECS2_c::kMode, ECS2_c::kModeClearAll);
    const std::string emptyHex = hexOf(writeSection(*emptySet, 0));

    struct Row {
        int answer;
        bool cleared;
    } rows[] = {{kMsgBoxNo, false}, {kMsgBoxYes, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.answer);
        // Deleting the value first lets an empty stored() show that the answer No stored nothing.
        deleteRegValue(product.value("ECS2"));
        ecs.assign(0, 10, 0, 4, true, 0);
        MsgBoxScript_c script;
        script.answer(r.answer);
        ecs.setValue(0, ECS2_c::kMode, ECS2_c::kModeClearAll);
        const std::vector<MsgBoxCall> expected = {
            {"Clear ECS", "Do you want to clear all Controller Assigments of this instrument?", MsgBoxKind::YesNo}};
        // Exactly one Yes/No box with this caption and text is shown for each change of Mode.
        EXPECT_EQ(script.getCalls(), expected);
        EXPECT_EQ(inUse(), r.cleared ? 0 : 1);
        EXPECT_TRUE(stored() == (r.cleared ? emptyHex : ""));
        EXPECT_EQ(ecs.getValue(0, ECS2_c::kMode), ECS2_c::kModeOff);
        EXPECT_FALSE(ecs.isLearning());
    }
}

TEST_F(Ecs, RestoreFactoryBringsBackTheStoredMap)
{
    ecs.assign(0, 20, 0, 0, true, 0);
    ecs.assign(0, 21, 0, 4, true, 0);
    // storeFactory keeps the two assignments; clearAll and a new assignment replace them before
    // the restore.
    ecs.storeFactory();
    ecs.clearAll();
    ecs.assign(0, 50, 0, 9, true, 0);
    MsgBoxScript_c script;
    script.answer(kMsgBoxYes);
    ecs.setValue(0, ECS2_c::kMode, ECS2_c::kModeRestoreFactory);
    ASSERT_EQ(script.getCalls().size(), 1u);
    EXPECT_EQ(script.getCalls()[0].caption, "Restore Factory ECS");
    EXPECT_EQ(script.getCalls()[0].text, "Do you want to restore the ECS factory settings?");
    EXPECT_EQ(inUse(), 2);
    EXPECT_EQ(ecs.getRecord(1).ccIdx, 21);
    // Mode is set straight on the set to the value the stored table was written with, so a fresh
    // section can be compared with it.
    ecs.getParaSet()->setValue(0, ECS2_c::kMode, ECS2_c::kModeRestoreFactory);
    EXPECT_TRUE(stored() == hexOf(writeSection(*ecs.getParaSet(), 0)));
}

TEST_F(Ecs, LoadAndSaveGoThroughModuleFilesAndTheStore)
{
    ecs.assign(0, 20, 0, 3, true, 0);
    struct Row {
        int mode;
        int command;
    } rows[] = {{ECS2_c::kModeLoad, 0}, {ECS2_c::kModeSave, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        // Each row starts with no commands, no stored table and learning on, since the previous
        // row turned it off.
        host.commands.clear();
        deleteRegValue(product.value("ECS2"));
        startLearning();
        ecs.setValue(0, ECS2_c::kMode, r.mode);
        ASSERT_EQ(host.commands.size(), 1u);
        EXPECT_EQ(host.commands[0].module, &ecs);
        EXPECT_EQ(host.commands[0].set, 0);
        EXPECT_EQ(host.commands[0].command, r.command);
        EXPECT_EQ(host.commands[0].name, "ECS");
        // Both modes also store the table before Mode drops to Off and kOnOff to off.
        EXPECT_NE(stored(), "");
        EXPECT_EQ(ecs.getValue(0, ECS2_c::kMode), ECS2_c::kModeOff);
        EXPECT_FALSE(ecs.isOn(0, ECS2_c::kOnOff));
        EXPECT_FALSE(ecs.isLearning());
    }
}

TEST_F(Ecs, SwitchingLearningStoresAndReloadsTheTable)
{
    ecs.assign(4, 33, 0, 8, true, 0);
    ecs.setValue(0, ECS2_c::kOnOff, 0); // switching off stores
    ASSERT_NE(stored(), "");

    SettingsHost otherHost;
    ParaSet_c* otherSet = nullptr;
    ECS2_c other(&otherHost, product.get());
    other.defineGlobalParas(otherSet);
    other.checkReady();
    // Learn is set straight on the set, without its side effects, so load() is seen to end it.
    other.getParaSet()->setValue(0, ECS2_c::kMode, ECS2_c::kModeLearn);
    EXPECT_TRUE(other.load());
    EXPECT_EQ(other.getValue(0, ECS2_c::kMode), ECS2_c::kModeOff);
    EXPECT_EQ(other.getRecord(0).ccIdx, 33);
    EXPECT_EQ(other.getRecord(0).midiCh, 4);

    other.clearAll();
    other.setValue(0, ECS2_c::kOnOff, 1); // switching on reloads and stays on
    EXPECT_TRUE(other.isOn(0, ECS2_c::kOnOff));
    EXPECT_TRUE(other.isLearning());
    // Switching on reloaded the stored table, so the slot emptied by clearAll is back.
    EXPECT_EQ(other.getRecord(0).ccIdx, 33);
}

} // namespace

// Group learning is switched as one unit with its last grouped parameter: a
// learn on the audio thread while the editor switches it never takes the
// switch of one setting and the parameter of the other.
TEST_F(Ecs, GroupLearningAndItsLastParameterChangeTogether)
{
    constexpr int kLearns = 200000;
    constexpr int kTouched = 5;
    constexpr int kActive = 2;
    ecs.setValue(0, ECS2_c::kActiveGroup, kActive);
    startLearning();
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    // Either the switch is on with the touched parameter grouped last (no
    // new group), or it is off: a learn never puts the assignment in a group.
    std::thread editor([&] {
        for (int i = 0; !done.load(); ++i) {
            // Even turns switch group learning on with the touched parameter 5 as last; odd turns
            // switch it off and name 6.
            ecs.setGroupLearn(i % 2 == 0, i % 2 == 0 ? kTouched : kTouched + 1);
            started = true;
        }
    });
    // Learns begin only after the editor's first switch, so the two threads overlap.
    while (!started.load())
        std::this_thread::yield();
    int grouped = 0;
    for (int i = 0; i < kLearns; ++i) {
        ecs.touchParameter(0, kTouched);
        ecs.learnControl(0, 20, 64);
        // Each learn rewrites slot 0; a group other than 0 would mean the switch of one call was
        // paired with the parameter of the other.
        grouped += ecs.getRecord(0).group != 0 ? 1 : 0;
    }
    done = true;
    editor.join();
    EXPECT_EQ(grouped, 0);
}
