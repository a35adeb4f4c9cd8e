/*
 * Checks Part_c modules and PartGroup_c groups through TestModule, which defines four parameters
 * and records every update code, parameter change, rendered block and note it receives. Bound
 * prepares a module in the order the tests rely on: bind to a FakeModuleHost, define the parameter
 * sets, set the sample rate, then clear the records so each test sees only its own calls. The fake
 * host records routing requests, change notifications and redraws, which tests read to see what
 * the module told its host. Parameter sets hang off a class-set pointer supplied by the caller and
 * are shared by every module given that pointer.
 */
#include "framework/Part.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "framework/FakeModuleHost.h"

namespace {

// Indices into each parameter row; pCount is the row length handed to createParas.
enum { pLevel, pSteps, pOther, pText, pCount };

class TestModule : public Part_c {
public:
    struct Update {
        // In changes, code is always 0, since only the set and parameter are recorded there.
        int code, set, para;
    };

    std::int32_t getTypeId() const override { return makeTypeId('T', 'M', 'D', '1'); }
    void defineParas(ParaSet_c*& classSet, int sets) override
    {
        if (!createParas(classSet, sets, pCount))
            return;
        Parameter_c* row = paras->getParas(0);
        row[pLevel].initNumeric("Level", "", 0.0f, 0, 127, 0, 64);
        row[pSteps].initNumeric("Steps", "", 0.0f, 0, 9, 0, 5);
        row[pOther].initNumeric("Other", "", 0.0f, -10, 10, 0, 0);
        row[pText].initText("Name", false, false, "Init");
        // Only row 0 is defined here. Copying it gives every set the same definitions and
        // defaults, as a new set reading Steps 5 in set 1 shows.
        paras->copyFirstSet();
    }
    void update(int code, int set, int para) override { updates.push_back({code, set, para}); }
    // Records the call, then lets the base run, so host notification and the refresh of children
    // still happen.
    bool paraChanged(int set, int para) override
    {
        changes.push_back({0, set, para});
        return Part_c::paraChanged(set, para);
    }
    void update() override { ++blocks; }
    // The base runs first, so the instance, row and routing are handled before the note is
    // counted.
    void noteOn(int inst, Note_c n, bool takenOver) override
    {
        Part_c::noteOn(inst, n, takenOver);
        ++notes;
    }

    // These expose the base's values derived from the sample rate.
    float twoOverFsValue() const { return twoOverFs; }
    float rateFactorValue() const { return rateFactor; }

    std::vector<Update> updates;
    std::vector<Update> changes;
    int blocks = 0;
    int notes = 0;
};

// A module bound to a host with its own class set, as one plug-in instance holds it.
struct Bound {
    FakeModuleHost host;
    ParaSet_c* classSet = nullptr;
    TestModule module;
    // Four sets by default, which covers instances 0..3.
    explicit Bound(int sets = 4)
    {
        module.bind(&host, nullptr);
        module.defineParas(classSet, sets);
        module.setSampleRate(44100.0f);
        // Setup produces its own updates, such as the sample-rate one; clearing leaves only the
        // test's calls.
        module.updates.clear();
        module.changes.clear();
    }
};

TEST(PartGroup, ChildSlotIsClampedAndParentSet)
{
    PartGroup_c group;
    TestModule child;
    // Slot 200 clamps to the last slot 127, so the group reports 128 children; -4 clamps to 0.
    group.setChild(200, &child);
    EXPECT_EQ(group.getChild(127), &child);
    EXPECT_EQ(group.getChildCount(), 128);
    EXPECT_EQ(child.getParent(), &group);
    group.setChild(-4, &child);
    EXPECT_EQ(group.getChild(0), &child);
}

TEST(PartGroup, DisabledChildGetsNoNotesAndNoBlocks)
{
    PartGroup_c group;
    TestModule on, off;
    group.setChild(0, &on);
    group.setChild(1, &off);
    off.disable();
    // Only enabled children receive noteEvent and update, and afterwards nothing is left
    // rendering.
    group.noteEvent(0, Note_c(60, 100), false, false);
    group.update();
    EXPECT_EQ(on.notes, 1);
    EXPECT_EQ(on.blocks, 1);
    EXPECT_EQ(off.notes, 0);
    EXPECT_EQ(off.blocks, 0);
    EXPECT_FALSE(on.isRendering());
}

TEST(Part, BindStoresTheTypeIdText)
{
    TestModule m;
    // A null host leaves the type text empty, while binding to a host stores the four characters.
    m.bind(nullptr, nullptr);
    EXPECT_STREQ(m.getTypeIdText(), "");
    FakeModuleHost host;
    m.bind(&host, nullptr);
    EXPECT_STREQ(m.getTypeIdText(), "TMD1");
    EXPECT_EQ(m.getSynth(), &host);
    // makeTypeId puts the first character in the highest byte.
    EXPECT_EQ(makeTypeId('E', 'C', 'S', '2'), 0x45435332);
}

TEST(Part, SampleRateMakesTheModuleReady)
{
    TestModule m;
    EXPECT_FALSE(m.isReady());
    // The module is ready only after a sample rate is set. The rate factor is 0.5 at 88200 and 1.0
    // at 22050, and the first rate change posts one kUpdateSampleRate update.
    m.setSampleRate(88200.0f);
    EXPECT_TRUE(m.isReady());
    EXPECT_FLOAT_EQ(m.twoOverFsValue(), 2.0f / 88200.0f);
    EXPECT_FLOAT_EQ(m.rateFactorValue(), 0.5f);
    ASSERT_EQ(m.updates.size(), 1u);
    EXPECT_EQ(m.updates[0].code, Part_c::kUpdateSampleRate);
    m.setSampleRate(22050.0f);
    EXPECT_FLOAT_EQ(m.rateFactorValue(), 1.0f);
}

TEST(Part, BaseKeyIsClamped)
{
    // Pairs of requested and kept key; the key is held within 24..96.
    const int cases[][2] = {{10, 24}, {24, 24}, {60, 60}, {96, 96}, {120, 96}};
    TestModule m;
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        m.setBaseKey(c[0]);
        EXPECT_EQ(m.getBaseKey(), c[1]);
    }
}

TEST(Part, NoteOnClampsInstanceAndTakesTheRow)
{
    Bound b;
    // Instances clamp into 0..439. After instance 2 the current row is row 2 of the class set.
    // Instance 439 lies past the four rows, so it has no row, yet its note is still active.
    const int cases[][2] = {{500, 439}, {-3, 0}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        b.module.noteOn(c[0], Note_c(60, 100), false);
        EXPECT_EQ(b.module.getInstance(), c[1]);
    }
    EXPECT_EQ(b.module.getCurRow(), b.classSet->getParas(2));
    b.module.noteOn(439, Note_c(60, 100), false);
    EXPECT_EQ(b.module.getCurRow(), nullptr); // the set has 4 rows
    EXPECT_TRUE(b.module.isNoteActive());
    b.module.noteOff(439, Note_c(60, 0));
    EXPECT_FALSE(b.module.isNoteActive());
}

TEST(Part, KeyOffsetAndPitch)
{
    TestModule m;
    // Key 72 gives an offset of 0.125. The checks show applyPitch(x, a) as x × 2^(a × (key − 60) /
    // 12), so 3 × 2^(12/12) = 6, and note number 300 is held at 127 first.
    m.noteOn(0, Note_c(72, 100), false);
    EXPECT_FLOAT_EQ(m.getKeyOffset(), 0.125f);
    EXPECT_NEAR(m.applyPitch(3.0f, 1.0f), 6.0f, 1e-5);
    m.noteOn(0, Note_c(300, 100), false); // clamped to key 127
    EXPECT_NEAR(m.applyPitch(1.0f, 0.5f), std::pow(2.0, 0.5 * (127 - 60) / 12.0), 1e-3);
}

TEST(Part, VelocityGain)
{
    struct VelocityCase {
        int velocity;
        float gain;
    };
    // Gains at velocities 0, 64 and 127. The checks show applyVelocity(x, a) as x × ((g − 1) × a +
    // 1) for a ≥ 0 and x / g at a = −1, with a = 0 leaving x unchanged.
    const VelocityCase cases[] = {{0, 0.2508f}, {64, 1.0110f}, {127, 4.0240f}};
    TestModule m;
    for (const VelocityCase& c : cases) {
        SCOPED_TRACE(c.velocity);
        m.noteOn(0, Note_c(60, c.velocity), false);
        EXPECT_NEAR(m.getVelocityGain(), c.gain, 1e-4);
        const float g = m.getVelocityGain();
        EXPECT_NEAR(m.applyVelocity(1.0f, 1.0f), g, 1e-6);
        EXPECT_NEAR(m.applyVelocity(1.0f, 0.5f), (g - 1.0f) * 0.5f + 1.0f, 1e-6);
        EXPECT_NEAR(m.applyVelocity(1.0f, -1.0f), 1.0f / g, 1e-5);
        EXPECT_EQ(m.applyVelocity(1.0f, 0.0f), 1.0f);
    }
    m.noteOn(0, Note_c(60, 0), false);             // g about 0.25
    EXPECT_EQ(m.applyVelocity(1.0f, -2.0f), 0.0f); // negative results become 0
    // With g about 0.25 and a = 2, (0.25 − 1) × 2 + 1 = −0.5, which becomes 0.
    EXPECT_EQ(m.applyVelocity(1.0f, 2.0f), 0.0f);
    m.noteOn(0, Note_c(60, 127), false);
    // 1e12 × 4.024 is capped at 1e9.
    EXPECT_EQ(m.applyVelocity(1e12f, 1.0f), 1e9f);
}

TEST(Part, FirstNoteOnAsksForRoutingUntilConnected)
{
    Bound b;
    // No routing request is made until one is asked for. The request then carries the instance's
    // set 3, and once outputs are set, later notes stop asking.
    b.module.noteOn(3, Note_c(60, 100), false);
    EXPECT_TRUE(b.host.routed.empty());
    b.module.setRoutingRequested(true);
    b.module.noteOn(3, Note_c(60, 100), false);
    ASSERT_EQ(b.host.routed.size(), 1u);
    EXPECT_EQ(b.host.routed[0].set, 3);
    b.module.setOutputs(nullptr, 2);
    b.module.noteOn(3, Note_c(60, 100), false);
    EXPECT_EQ(b.host.routed.size(), 1u);
}

TEST(Part, OutputsForOtherInstancesAreIgnored)
{
    TestModule m;
    auto* bus = reinterpret_cast<InBuffer2_c*>(&m); // only stored, never used
    m.noteOn(5, Note_c(60, 100), false);
    // The outputs apply only when the instance matches the current note's instance, 5.
    m.setOutputsFor(4, bus, 1);
    EXPECT_EQ(m.getOutput(), nullptr);
    m.setOutputsFor(5, bus, 1);
    EXPECT_EQ(m.getOutput(), bus);
    EXPECT_EQ(m.getOutputChannel(), 1);
}

TEST(Part, ModuleWithoutSetAnswersNothing)
{
    // Without defineParas, each getter here answers zero, null or empty, and the text outputs are
    // cleared rather than left as they were.
    TestModule m;
    m.setSampleRate(44100.0f);
    m.setValue(0, 0, 5);
    m.setNormalized(0, 0, 0.5f);
    m.setFromText(0, 0, "x");
    EXPECT_EQ(m.getValue(0, 0), 0);
    EXPECT_EQ(m.getNormalized(0, 0), 0.0f);
    EXPECT_EQ(m.getFloat(0, 0), 0.0f);
    EXPECT_EQ(m.getGain(0, 0), 0.0f);
    EXPECT_FALSE(m.isOn(0, 0));
    EXPECT_EQ(m.getStep(0, 0, 1), 0.0f);
    EXPECT_EQ(m.getPara(0, 0), nullptr);
    EXPECT_EQ(m.getChunkSize(0), 0);
    EXPECT_EQ(m.findName(0, 0, "x"), Parameter_c::kNameNotFound);
    char text[4] = "abc";
    m.getText(0, 0, text, sizeof text);
    EXPECT_STREQ(text, "");
    std::string display = "abc";
    m.getDisplay(0, 0, display);
    EXPECT_EQ(display, "");
}

TEST(Part, SetsAreSharedByAClassAndOwnedByTheFirst)
{
    FakeModuleHost host;
    ParaSet_c* classSet = nullptr;
    auto first = std::make_unique<TestModule>();
    TestModule second;
    first->bind(&host, nullptr);
    second.bind(&host, nullptr);
    // The first module creates and owns the set. The second receives the same pointer and shares
    // it, so a value written through one reads back through the other.
    first->defineParas(classSet, 2);
    second.defineParas(classSet, 2);
    EXPECT_TRUE(first->ownsParas());
    EXPECT_FALSE(second.ownsParas());
    EXPECT_EQ(second.getParaSet(), classSet);
    EXPECT_EQ(classSet->getTypeId(), makeTypeId('T', 'M', 'D', '1'));
    second.setValue(1, pSteps, 7);
    EXPECT_EQ(first->getValue(1, pSteps), 7);

    // Another plug-in instance passes its own pointer and gets its own set.
    ParaSet_c* otherPlugin = nullptr;
    TestModule third;
    third.bind(&host, nullptr);
    third.defineParas(otherPlugin, 2);
    EXPECT_NE(otherPlugin, classSet);
    EXPECT_EQ(third.getValue(1, pSteps), 5);
    first.reset(); // frees the set; second must not touch it any more
}

TEST(Part, SharedSetsAreOwnedByNoModule)
{
    ParaSet_c* classSet = nullptr;
    std::unique_ptr<ParaSet_c> keeper;
    {
        TestModule a, b;
        // The first call creates the set and the second finds it already there. Neither module
        // owns a shared set, so the caller frees it, here through keeper.
        EXPECT_TRUE(a.createSharedParas(classSet, 2, 3));
        EXPECT_FALSE(b.createSharedParas(classSet, 2, 3));
        EXPECT_FALSE(a.ownsParas());
        EXPECT_NE(dynamic_cast<ParaSetMCFACT_c*>(classSet), nullptr);
        keeper.reset(classSet);
    }
    EXPECT_EQ(keeper->getSetCount(), 2); // still alive after both modules
}

TEST(Part, ParameterChangeNotifiesTheHostWhenReady)
{
    Bound b;
    // notReady has no sample rate, so paraChanged returns false and the host hears nothing.
    TestModule notReady;
    notReady.bind(&b.host, nullptr);
    ParaSet_c* set = b.classSet;
    notReady.defineParas(set, 4);
    EXPECT_FALSE(notReady.paraChanged(0, pLevel));
    EXPECT_TRUE(b.host.notified.empty());

    // On a ready module, a value change notifies the host with module, set and parameter, and
    // posts one kUpdateParaChanged update.
    b.module.setValue(1, pLevel, 99);
    EXPECT_EQ(b.module.getValue(1, pLevel), 99);
    ASSERT_EQ(b.host.notified.size(), 1u);
    EXPECT_EQ(b.host.notified[0].part, &b.module);
    EXPECT_EQ(b.host.notified[0].set, 1);
    EXPECT_EQ(b.host.notified[0].para, pLevel);
    ASSERT_EQ(b.module.updates.size(), 1u);
    EXPECT_EQ(b.module.updates[0].code, Part_c::kUpdateParaChanged);

    // Range changes do not count as a change.
    b.module.setMax(1, pLevel, 50);
    EXPECT_EQ(b.host.notified.size(), 1u);
    // setMax lowers the value only in set 1; set 2 keeps its 64.
    EXPECT_EQ(b.module.getValue(1, pLevel), 50);
    EXPECT_EQ(b.module.getValue(2, pLevel), 64);
}

TEST(Part, RefreshReachesTheChildren)
{
    Bound b;
    TestModule child;
    b.module.setChild(0, &child);
    // Parameter -1, which resetSets also reports, reaches the child with set and parameter
    // unchanged.
    b.module.paraChanged(2, -1);
    ASSERT_EQ(child.changes.size(), 1u);
    EXPECT_EQ(child.changes[0].set, 2);
    EXPECT_EQ(child.changes[0].para, -1);
}

TEST(Part, LinkMovesTheTargetButNeverToItsMinimum)
{
    Bound b;
    // Link slot 0 ties Level (0..127) as the source to Steps (0..9) as the target.
    b.module.setLink(0, pLevel, pSteps);
    b.module.setValue(0, pLevel, 127);
    // h = 1/10: the target gets 0.9 * 1 + 0.1 = 1.
    EXPECT_EQ(b.module.getValue(0, pSteps), 9);
    b.module.setValue(0, pLevel, 0);
    EXPECT_EQ(b.module.getValue(0, pSteps), 1); // 0.1 x 9 + 0.1 = 1 step, not 0
    // The host is asked to redraw the moved target.
    ASSERT_FALSE(b.host.redrawn.empty());
    EXPECT_EQ(b.host.redrawn.back().para, pSteps);

    // Changing the target moves the source.
    b.module.setValue(0, pSteps, 9);
    EXPECT_EQ(b.module.getValue(0, pLevel), 127);
}

TEST(Part, LinkToATargetAtItsMinimumDoesNothing)
{
    Bound b;
    b.module.setLink(3, pLevel, pSteps);
    // This value is written straight into the class set, so no link reacts. With the target at its
    // minimum, neither direction moves and nothing is redrawn.
    b.classSet->setValue(0, pSteps, 0);
    b.module.setValue(0, pLevel, 127);
    EXPECT_EQ(b.module.getValue(0, pSteps), 0);
    b.module.setValue(0, pSteps, 0);
    EXPECT_EQ(b.module.getValue(0, pLevel), 127);
    EXPECT_TRUE(b.host.redrawn.empty());
}

TEST(Part, InvertedLinkAndClampedLinkIndex)
{
    Bound b;
    // Slot 9 clamps to the last slot, 3. Inverted, source 0 counts as n = 1, which gives the
    // target 9, as the top source did in the plain link.
    b.module.setLinkInverted(9, pLevel, pSteps); // slot 3
    EXPECT_EQ(b.module.getLink(3).source, pLevel);
    EXPECT_TRUE(b.module.getLink(3).inverted);
    b.module.setValue(0, pLevel, 0); // inverted: n = 1
    EXPECT_EQ(b.module.getValue(0, pSteps), 9);
}

// Calls disable() on another thread: it must still be waiting after 40 ms
// and return once release() ran.
void expectDisableWaitsFor(Part_c& m, const std::function<void()>& release)
{
    std::atomic<bool> returned{false};
    std::thread ui([&] {
        m.disable();
        returned = true;
    });
    // release runs only after this pause, so disable must still be blocked at this point.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_FALSE(returned);
    release();
    ui.join();
    EXPECT_TRUE(returned);
}

TEST(Part, DisableWaitsWhileTheModuleRenders)
{
    TestModule m;
    // While the render runs, disable blocks until endRender. Afterwards beginRender refuses until
    // enable, which posts kUpdateEnabled.
    ASSERT_TRUE(m.beginRender());
    expectDisableWaitsFor(m, [&] { m.endRender(); });
    EXPECT_FALSE(m.beginRender());
    EXPECT_FALSE(m.isRendering());
    m.enable();
    EXPECT_TRUE(m.beginRender());
    EXPECT_EQ(m.updates.back().code, Part_c::kUpdateEnabled);
}

TEST(Part, DisableWaitsWhileItsGroupRunsItsChildren)
{
    // A group (the voice) raises one guard for all its children instead of
    // each child's own flag; a child's disable() waits for it all the same.
    PartGroup_c group;
    TestModule m;
    group.setChild(0, &m);
    group.beginChildRender();
    ASSERT_TRUE(m.isEnabled());
    expectDisableWaitsFor(m, [&] { group.endChildRender(); });
    EXPECT_FALSE(m.isEnabled());
}

TEST(Part, ResetSetsRestoresDefaultsAndRefreshes)
{
    Bound b;
    b.module.setValue(1, pSteps, 9);
    b.module.setValue(2, pSteps, 9);
    b.module.changes.clear();
    // Only set 1 returns to its default while set 2 keeps 9, and one whole-set change with
    // parameter -1 is reported.
    b.module.resetSets(1, 2);
    EXPECT_EQ(b.module.getValue(1, pSteps), 5);
    EXPECT_EQ(b.module.getValue(2, pSteps), 9);
    ASSERT_EQ(b.module.changes.size(), 1u);
    EXPECT_EQ(b.module.changes[0].para, -1);
    // setDefaults returns every set to its defaults.
    b.module.setDefaults();
    EXPECT_EQ(b.module.getValue(2, pSteps), 5);
}

TEST(Part, ParameterListsCopySaveAndRestorePairs)
{
    Bound b;
    // The list ends at -1.
    const int list[] = {pLevel, -1};
    b.module.setParaList(list);
    b.module.setValue(0, pLevel, 3);
    b.module.setValue(0, pSteps, 8);
    b.module.copyParaPairs(0, true); // Level -> Steps, clamped to 0..9
    EXPECT_EQ(b.module.getValue(0, pSteps), 3);
    b.module.setValue(0, pSteps, 7);
    // Passing false copies the other way, moving Steps 7 back into Level.
    b.module.copyParaPairs(0, false);
    EXPECT_EQ(b.module.getValue(0, pLevel), 7);

    // Saved values come back on restore. With true they go into the successor parameter instead,
    // so Steps takes Level's saved 7.
    b.module.saveParaList(0, false);
    b.module.setValue(0, pLevel, 100);
    b.module.restoreParaList(0, false);
    EXPECT_EQ(b.module.getValue(0, pLevel), 7);
    b.module.setValue(0, pSteps, 2);
    b.module.restoreParaList(0, true); // into the successor
    EXPECT_EQ(b.module.getValue(0, pSteps), 7);
}

TEST(Part, CopyNormalizedToAnotherModule)
{
    Bound a;
    TestModule target;
    target.bind(&a.host, nullptr);
    ParaSet_c* targetSet = nullptr;
    target.defineParas(targetSet, 4);
    a.module.setValue(1, pLevel, 127);
    // The second argument filters the source. pOther does not match pLevel, so nothing is copied;
    // with -1, the source's normalised 1.0 maps to the target's maximum of 10.
    a.module.copyNormalizedTo(1, pOther, pLevel, &target, pOther); // filtered out
    EXPECT_EQ(target.getValue(1, pOther), 0);
    a.module.copyNormalizedTo(1, -1, pLevel, &target, pOther);
    EXPECT_EQ(target.getValue(1, pOther), 10);
}

TEST(Part, NoteFrequencyComesFromTheTuningTable)
{
    struct HalfTuning : TuningTable_i {
        float getFrequency(float note) const override { return note * 0.5f; }
    } tuning;
    FakeModuleHost host;
    TestModule m;
    // Without a tuning table, note 69 is 440 Hz. With one, its getFrequency answers instead: 69 ×
    // 0.5 = 34.5.
    EXPECT_EQ(m.getNoteFreq(69.0f), 440.0f);
    m.bind(&host, &tuning);
    EXPECT_EQ(m.getNoteFreq(69.0f), 34.5f);
}

TEST(Part, SampleBuffersAreZeroed)
{
    // A negative size gives null. A request for 100 floats is zeroed past its end, up to index
    // 116.
    EXPECT_EQ(allocSampleBuf(-1), nullptr);
    float* buffer = allocSampleBuf(100);
    ASSERT_NE(buffer, nullptr);
    for (int i = 0; i < 116; ++i)
        ASSERT_EQ(buffer[i], 0.0f);
    buffer[116] = 1.0f; // the last float is there too
    freeSampleBuf(buffer);

    float out[2] = {1.0f, 1.0f};
    float* p = out;
    // Both helpers advance the pointer: addSample adds 2 to 1, giving 3, and writeSample
    // overwrites the next sample with 5.
    Part_c::addSample(p, 2.0f);
    Part_c::writeSample(p, 5.0f);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 5.0f);
    EXPECT_EQ(p, out + 2);
}

} // namespace
