/*
 * Tests AudioPatchBay_c against a hand-built module table. Receiver modules log each setOutputs
 * and setOutputsFor call, Rows serves three rows to the bay, and Switches holds a per-set
 * parameter that entries can be conditioned on. Unconditional entries deliver to their whole row
 * at once. Ranged or conditioned entries deliver only when routeAll or routeModule names an
 * instance. The cases cover duplicates, capacity limits, delivery order and a bay without a table.
 */
#include "engine/voice/AudioPatchBay.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/voice/InBuffer2.h"
#include "framework/ParaSet.h"
#include "framework/Part.h"

namespace {

struct Delivery {
    int module;
    // -1 marks a setOutputs delivery, which has no instance; any other value is the instance
    // passed to setOutputsFor.
    int instance; // -1: setOutputs
    InBuffer2_c* bus;
    std::int64_t channel;
};

// A module that records what the patch bay hands it.
class Receiver : public Part_c {
public:
    Receiver(int id, std::vector<Delivery>& log) : id(id), log(log) {}
    void setOutputs(InBuffer2_c* bus, std::int64_t channel) override { log.push_back({id, -1, bus, channel}); }
    void setOutputsFor(int instance, InBuffer2_c* bus, std::int64_t channel) override
    {
        log.push_back({id, instance, bus, channel});
    }

private:
    int id;
    std::vector<Delivery>& log;
};

// A module with one switch per set, as the program globals hold one.
class Switches : public Part_c {
public:
    Switches()
    {
        createParas(set, 4, 1);
        set->getPara(0, 0)->initOnOff("Switch", 0);
        // Sets 0, 2 and 3 keep the switch at 0 after the conditions test turns on set 1 alone.
        set->copyFirstSet();
    }
    ParaSet_c* set = nullptr;
};

class Rows : public ModuleRows_i {
public:
    int getRowSize(int row) const override
    {
        // Rows out of range and the empty row 2 report size 0, which getRowModule relies on to
        // return nullptr.
        return row >= 0 && row < static_cast<int>(rows.size()) ? static_cast<int>(rows[row].size()) : 0;
    }
    Part_c* getRowModule(int row, int i) const override
    {
        if (i < 0 || i >= getRowSize(row))
            return nullptr;
        return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(i)];
    }
    std::vector<std::vector<Part_c*>> rows;
};

class PatchBay : public ::testing::Test {
protected:
    PatchBay()
    {
        // Row 0: three voice modules; row 1: one module; row 2: empty.
        table.rows = {{&a, &b, &c}, {&d}, {}};
    }
    std::vector<Delivery> log;
    Receiver a{0, log}, b{1, log}, c{2, log}, d{3, log};
    Rows table;
    Switches switches;
    InBuffer2_c busX, busY;
    // Declared after table and the receivers, so both exist when the bay is built with &table.
    AudioPatchBay_c bay{&table};
};

} // namespace

TEST_F(PatchBay, AnUnconditionalEntryReachesItsWholeRowAtOnceLastFirst)
{
    // Returns the entry count, 1. log[0] is module 2 and log[2] is module 0 because the row is
    // walked from its last module to its first.
    EXPECT_EQ(bay.connectByName("Fil 0", 0, &busX, 5, nullptr, -1, -1), 1);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].module, 2);
    EXPECT_EQ(log[2].module, 0);
    for (const Delivery& e : log) {
        EXPECT_EQ(e.instance, -1);
        EXPECT_EQ(e.bus, &busX);
        EXPECT_EQ(e.channel, 5);
    }
    // A row without instances delivers nothing.
    log.clear();
    bay.connectByName("None", 2, &busY, 0, nullptr, -1, -1);
    EXPECT_TRUE(log.empty());
}

TEST_F(PatchBay, AnEntryAddedTwiceIsKeptOnce)
{
    EXPECT_EQ(bay.connectByName("Dist", 0, &busX, 0, nullptr, -1, -1), 1);
    // Same row and bus as "Dist". The different name and channel 3 do not make a new entry, so the
    // unconditional count stays 1.
    EXPECT_EQ(bay.connectByName("Dist again", 0, &busX, 3, nullptr, -1, -1), 1);
    EXPECT_EQ(bay.getUnconditionalCount(), 1);
    EXPECT_EQ(bay.connect("Osc", 0, 0, 7, &busX, 0, nullptr, -1, -1), 1);
    EXPECT_EQ(bay.connect("Osc", 0, 5, 15, &busX, 0, nullptr, -1, -1), 1); // overlaps 0..7
    EXPECT_EQ(bay.connect("Osc", 0, 8, 15, &busX, 0, nullptr, -1, -1), 2); // does not
    EXPECT_EQ(bay.connect("Osc", 0, 0, 7, &busY, 0, nullptr, -1, -1), 3);  // another bus
    // Three conditional entries are kept: 0..7 on busX, 8..15 on busX and 0..7 on busY.
    EXPECT_EQ(bay.getConditionalCount(), 3);
}

TEST_F(PatchBay, AFullListReturnsItsCapacity)
{
    // Room for two unconditional entries and one conditional entry.
    AudioPatchBay_c small(&table, 2, 1);
    EXPECT_EQ(small.connectByName("1", 0, &busX, 0, nullptr, -1, -1), 1);
    EXPECT_EQ(small.connectByName("2", 1, &busX, 0, nullptr, -1, -1), 2);
    log.clear();
    // A full list answers with its capacity, 2, and the refused entry delivers nothing.
    EXPECT_EQ(small.connectByName("3", 0, &busY, 0, nullptr, -1, -1), 2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(small.getUnconditionalCount(), 2);
    EXPECT_EQ(small.connect("4", 0, 0, 15, &busX, 0, nullptr, -1, -1), 1);
    // The single conditional place is taken, so "5" on busY is refused and the count stays 1.
    EXPECT_EQ(small.connect("5", 0, 0, 15, &busY, 0, nullptr, -1, -1), 1);
}

TEST_F(PatchBay, RouteAllLetsTheLastMatchWinAndRouteModuleTheFirst)
{
    bay.connect("first", 0, 0, 15, &busX, 1, nullptr, -1, -1);
    bay.connect("second", 0, 0, 15, &busY, 2, nullptr, -1, -1);
    EXPECT_TRUE(log.empty()); // conditional entries wait for routing

    // Instance 3 lies in 0..15, so both entries reach a, b and c: 2 × 3 = 6 deliveries. The last
    // one is busY to module 0.
    bay.routeAll(3);
    // Every module of the row gets both, the later one last.
    ASSERT_EQ(log.size(), 6u);
    for (const Delivery& e : log)
        EXPECT_EQ(e.instance, 3);
    EXPECT_EQ(log.back().bus, &busY);
    EXPECT_EQ(log.back().module, 0);

    log.clear();
    // Only b is served, and only once. busX comes from the first matching entry, where routeAll
    // ended with busY.
    bay.routeModule(&b, 3);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].module, 1);
    EXPECT_EQ(log[0].bus, &busX);
    // A module in no row of any entry gets nothing.
    log.clear();
    // d sits in row 1, which no entry names.
    bay.routeModule(&d, 3);
    EXPECT_TRUE(log.empty());
}

TEST_F(PatchBay, ConditionsTestTheParameterOfTheInstanceAndTheRange)
{
    // Row 0 writes to busX while the switch is off, to busY while it is on.
    bay.connectByName("off", 0, &busX, 0, &switches, 0, 0);
    bay.connectByName("on", 0, &busY, 0, &switches, 0, 1);
    bay.connect("ranged", 1, 2, 3, &busX, 0, nullptr, -1, -1);
    // Set 1, parameter 0, becomes 1, so only instance 1 sees the switch on.
    switches.setValue(1, 0, 1);

    struct Case {
        int instance;
        InBuffer2_c* rowZeroBus;
        bool rowOneRouted;
    };
    // Instances 0 and 1 are outside the ranged entry's 2..3, so only row 0's three modules are
    // routed. Instances 2 and 3 add d for four deliveries.
    const Case cases[] = {{0, &busX, false}, {1, &busY, false}, {2, &busX, true}, {3, &busX, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance);
        log.clear();
        // Exactly one delivery, because the off and on conditions exclude each other.
        bay.routeModule(&a, c.instance);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].bus, c.rowZeroBus);
        log.clear();
        bay.routeAll(c.instance);
        EXPECT_EQ(log.size(), c.rowOneRouted ? 4u : 3u);
    }
}

TEST_F(PatchBay, WithoutAModuleTableNothingHappens)
{
    // With a null table the bay is invalid. connectByName returns -1 and both routing calls
    // deliver nothing.
    AudioPatchBay_c none(nullptr);
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.connectByName("x", 0, &busX, 0, nullptr, -1, -1), -1);
    none.routeAll(0);
    none.routeModule(&a, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(none.getUnconditional(0), nullptr);
}
