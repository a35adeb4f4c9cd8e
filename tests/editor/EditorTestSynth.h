// A small product for the editor's tests: one global module with seven
// parameters behind seven host-visible bindings (slot i = binding i), and
// an editor over the product's artwork with five page sub-frames and a few
// controls. The test host (SynthTestHost) records the host calls.
//
//   slot  name      kind                           default
//   0     "Level"   numeric 0..100                 50
//   1     "Shape"   list 0..3 (Sine Saw Square Noise)  0
//   2     "Page"    numeric 0..3 (page selector)   0
//   3     "Name"    text                           "Init"
//   4     "Switch"  on/off                         0
//   5     "Cutoff"  numeric 0..200                 100
//   6     "Steps"   numeric -10..10                0
#pragma once

#include <string>
#include <vector>

#include "editor/SynthEditor.h"
#include "framework/Part.h"
#include "plugin/synth/Synth.h"

namespace editortest {

enum Para { kVersion, kLevel, kShape, kPage, kName, kSwitch, kCutoff, kSteps, kParaCount };
enum Slot { kSlotLevel, kSlotShape, kSlotPage, kSlotName, kSlotSwitch, kSlotCutoff, kSlotSteps, kSlotCount };

class TestModule : public Part_c {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('T', 'E', 'D', '1');
    std::int32_t getTypeId() const override { return kTypeId; }
    void defineParas(ParaSet_c*& classSet, int sets) override;
};

class EditorTestSynth : public Synth {
public:
    explicit EditorTestSynth(vst::audioMasterCallback host);
    // With a fixed product name (its settings values are shared by every run).
    EditorTestSynth(vst::audioMasterCallback host, const std::string& name);
    ~EditorTestSynth() override;

    void open() override;
    void advanceOutputs(int /*frames*/) override {}
    void groupEdit(int index, PSUData_i* data) override;
    void controlEntered(int index) override { entered.push_back(index); }

    const std::string& getProductName() const { return productName; }

    // Group edits as "index delta" ("index none" without data).
    std::vector<std::string> groupEdits;
    std::vector<int> entered;
    TestModule module;

private:
    std::string productName;
};

// The page sub-frames and groups of the tests, as the product lays them out:
// main edit frame 6 shows 1 (main), 2 (setup), 3 (bank) or 4 (preset) by
// slot 2; the name panel 5 follows pages 0, 2 and 3.
enum SubFrameId { kFrameMain = 1, kFrameSetup = 2, kFrameBank = 3, kFramePreset = 4, kFrameName = 5, kFrameEdit = 6 };

// A control that a vertical drag moves by 0.01 per pixel (up is more).
class DragControl : public CControlVk {
public:
    using CControlVk::CControlVk;
    float valueFromDrag(const CPoint& where, bool fine) override;
    void doubleClickAction() override { ++doubleClicks; }
    int doubleClicks = 0;
};

class TestEditor : public SynthEditor_c {
public:
    explicit TestEditor(Synth* synth, bool zoomEnabled = true, int slots = kSlotCount);

    bool buildFrame(void* parent, bool createFrame) override;
    void pagesChanged() override { ++pagesChangedCount; }
    void refreshSlot(int slot, bool updatePagesToo) override;

    // Slots refreshed, in order.
    std::vector<int> refreshed;
    int pagesChangedCount = 0;
    bool buildControls = true;
    DragControl* level = nullptr;  // slot 0 in the main page
    DragControl* cutoff = nullptr; // slot 5, inverted, in the main page
    DragControl* steps = nullptr;  // slot 6 in the setup page

    using SynthEditor_c::zoomIndex;
};

} // namespace editortest
