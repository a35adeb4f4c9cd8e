/*
 * Tests UndoRing_c against a host that records each value and text change into the ring and then
 * applies it to set 1 of a three-column module. Edits of one parameter in a row merge into one
 * step; setChanged or a different parameter starts a new step. Undo and redo apply the stored
 * value back through the host without recording it. The tests also cover the 128-step limit, the
 * loss of redo after a new edit, text steps, excluded parameters, and rings with no host or no
 * entries.
 */
#include "framework/UndoRing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/SettingsHost.h"

namespace {

enum { pA, pB, pName, pCount };

class Knobs : public Part_c {
public:
    void defineParas(ParaSet_c*& classSet, int sets) override
    {
        if (!createParas(classSet, sets, pCount))
            return;
        Parameter_c* row = paras->getParas(0);
        // Both columns run from 0 to 100, and the last argument is the default that undo returns
        // to: 10 for A and 20 for B. Normalized 0.3 reads as 30.
        row[pA].initNumeric("A", "", 0.0f, 0, 100, 0, 10);
        row[pB].initNumeric("B", "", 0.0f, 0, 100, 0, 20);
        row[pName].initText("Name", false, false, "Init");
        // Set 1, which the host edits, starts with these same defaults.
        paras->copyFirstSet();
    }
};

// The plug-in's side: host index i is parameter i of set 1 of the module;
// every set path records for undo as the plug-in does, also while an undo
// applies (the ring ignores those).
class UndoHost : public SettingsHost {
public:
    // The ring keeps at most 128 steps, as KeepsTheNewest128 checks.
    UndoHost() : ring(this, 128)
    {
        knobs.bind(this, nullptr);
        knobs.defineParas(set, 2);
        knobs.checkReady();
    }
    void applyPara(int id, float value, bool withUndo) override
    {
        SettingsHost::applyPara(id, value, withUndo);
        // Only edits flagged withUndo are recorded. Recording happens before setNormalized, while
        // knobs still holds the value that undo restores.
        if (withUndo)
            ring.recordValue(id, &knobs, kSet, id, value);
        knobs.setNormalized(kSet, id, value);
    }
    void setParaText(int id, const std::string& text) override
    {
        SettingsHost::setParaText(id, text);
        ring.recordText(id, &knobs, kSet, id, text);
        knobs.setFromString(kSet, id, text);
    }
    int value(int para) const { return knobs.getValue(kSet, para); }
    std::string name() const
    {
        std::string out;
        knobs.valueToStore(kSet, pName, out);
        return out;
    }

    static constexpr int kSet = 1;
    ParaSet_c* set = nullptr;
    Knobs knobs;
    UndoRing_c ring;
};

TEST(UndoRing, EditsOfOneParameterMergeIntoOneStep)
{
    UndoHost h;
    h.applyPara(pA, 0.3f, true);
    h.applyPara(pA, 0.4f, true);
    h.applyPara(pA, 0.5f, true);
    h.applyPara(pB, 0.9f, true);
    // A's three edits merge into one step, and B starts a second.
    EXPECT_EQ(h.ring.undoCount(), 2);

    UndoStep step;
    ASSERT_TRUE(h.ring.undo(&step));
    EXPECT_EQ(step.id, pB);
    EXPECT_FALSE(step.isText);
    EXPECT_EQ(h.value(pB), 20);
    ASSERT_TRUE(h.ring.undo(&step));
    EXPECT_EQ(step.id, pA);
    EXPECT_EQ(h.value(pA), 10); // before its first change
    EXPECT_FALSE(h.ring.undo());
    EXPECT_EQ(h.ring.redoCount(), 2);

    ASSERT_TRUE(h.ring.redo(&step));
    EXPECT_EQ(h.value(pA), 50);
    ASSERT_TRUE(h.ring.redo());
    EXPECT_EQ(h.value(pB), 90);
    EXPECT_FALSE(h.ring.redo());
    // Restores never record.
    ASSERT_EQ(h.applied.size(), 8u);
    for (std::size_t i = 4; i < h.applied.size(); ++i)
        EXPECT_FALSE(h.applied[i].withUndo);
}

TEST(UndoRing, SetChangedStartsANewStep)
{
    UndoHost h;
    h.applyPara(pA, 0.3f, true);
    h.ring.setChanged();
    h.applyPara(pA, 0.6f, true);
    EXPECT_EQ(h.ring.undoCount(), 2);
    h.ring.undo();
    // setChanged closed the first step, so undo goes back only to 30 and not to the default 10.
    EXPECT_EQ(h.value(pA), 30);
}

TEST(UndoRing, KeepsTheNewest128)
{
    UndoHost h;
    // i % 2 alternates between A and B, so no neighbouring edits merge and each of the 130 edits
    // is a step; the two oldest drop out.
    for (int i = 0; i < 130; ++i)
        h.applyPara(i % 2, static_cast<float>(i % 100) / 100.0f, true);
    EXPECT_EQ(h.ring.undoCount(), 128);
    int undone = 0;
    while (h.ring.undo())
        ++undone;
    EXPECT_EQ(undone, 128);
    // The third record (A 0.02 over A 0.00) is the oldest kept.
    EXPECT_EQ(h.value(pA), 0);
    // Likewise, B's oldest kept step (i = 3) restores 0.01, which reads as 1.
    EXPECT_EQ(h.value(pB), 1);
}

TEST(UndoRing, AnEditAfterUndoDropsWhatCouldBeRedone)
{
    struct Row {
        const char* what;
        int undos;
        int editPara;
    } rows[] = {{"other parameter after one undo", 1, pA},
                {"same parameter after one undo", 1, pB},
                {"same parameter after undoing everything", 2, pB}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        UndoHost h;
        h.applyPara(pA, 0.3f, true);
        h.applyPara(pB, 0.9f, true);
        for (int i = 0; i < r.undos; ++i)
            h.ring.undo();
        h.applyPara(r.editPara, 0.7f, true);
        EXPECT_EQ(h.ring.redoCount(), 0);
        EXPECT_FALSE(h.ring.redo());
        // One undo reverts B to 20 and leaves A at 30; two undos revert A to 10 as well. Editing A
        // then sets 70, while editing B leaves A where undo left it.
        EXPECT_EQ(h.value(pA), r.editPara == pA ? 70 : (r.undos == 2 ? 10 : 30));
        // After two undos both old steps sit on the redo side and are dropped, leaving only the
        // new edit.
        EXPECT_EQ(h.ring.undoCount(), r.undos == 2 ? 1 : 2);
        // Undoing the new edit restores the value it replaced.
        ASSERT_TRUE(h.ring.undo());
        EXPECT_EQ(h.value(pA), r.undos == 2 ? 10 : 30);
        EXPECT_EQ(h.value(pB), 20);
    }
}

TEST(UndoRing, TextEditsUndoToThePreviousText)
{
    UndoHost h;
    h.setParaText(pName, "Bass");
    h.setParaText(pName, "Bass 2");
    // Both edits of Name merge into one step, whose previous text is Init, the value before the
    // first edit.
    EXPECT_EQ(h.ring.undoCount(), 1);
    UndoStep step;
    ASSERT_TRUE(h.ring.undo(&step));
    EXPECT_TRUE(step.isText);
    EXPECT_EQ(step.text, "Init");
    EXPECT_EQ(h.name(), "Init");
    EXPECT_EQ(h.ring.undoCount(), 0); // the restore itself was not recorded
    ASSERT_TRUE(h.ring.redo(&step));
    EXPECT_EQ(h.name(), "Bass 2");
}

TEST(UndoRing, ExcludedParametersAreNeverRecorded)
{
    UndoHost h;
    h.ring.excludePara(pB);
    EXPECT_TRUE(h.ring.isExcluded(pB));
    h.applyPara(pA, 0.3f, true);
    h.applyPara(pB, 0.9f, true);
    h.applyPara(pA, 0.4f, true); // still the same step as the first edit of A
    EXPECT_EQ(h.ring.undoCount(), 1);
    h.ring.undo();
    EXPECT_EQ(h.value(pA), 10);
    // B keeps 90 because its edit never entered the ring.
    EXPECT_EQ(h.value(pB), 90);
}

TEST(UndoRing, WithoutHostOrEntriesNothingHappens)
{
    Knobs knobs;
    UndoRing_c noHost(nullptr, 128);
    // With no host, the record is dropped and there is nothing to undo.
    noHost.recordValue(1, &knobs, 0, 0, 0.5f);
    EXPECT_FALSE(noHost.undo());
    SettingsHost host;
    // A ring with 0 entries keeps nothing, and nothing is applied to the host.
    UndoRing_c empty(&host, 0);
    empty.recordValue(1, &knobs, 0, 0, 0.5f);
    EXPECT_FALSE(empty.undo());
    EXPECT_TRUE(host.applied.empty());
    UndoRing_c fresh(&host, 4);
    EXPECT_FALSE(fresh.undo());
    EXPECT_FALSE(fresh.redo());
    fresh.recordValue(3, nullptr, 0, 0, 0.5f); // the first record reads no earlier entry
    EXPECT_EQ(fresh.undoCount(), 1);
    fresh.reset();
    EXPECT_EQ(fresh.undoCount(), 0);
}

} // namespace
