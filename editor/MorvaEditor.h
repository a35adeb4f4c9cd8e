// MorvaEditor_c: the product's editor. It loads the product's bitmaps,
// builds the five panels (main page, setup page, bank page, preset page and
// the name panel that follows the main, bank and preset pages) with their
// controls at fixed places, declares the page groups that switch the pages
// by the editor-state parameter "GUI Edit Page" (slot 78), and keeps the
// modulation matrix's depth displays in semitones while their row leads to a
// pitch. The product (Morva_c) creates it in its constructor; the effect
// owns it. Every control reports to the framework editor (SynthEditor_c),
// which sets the host parameter of its slot (slot i = host parameter i).
//
//   MorvaEditor.cpp        construction, the frame, pages, matrix ranges, flip
//   MorvaEditorLayout.cpp  the panels' controls, as tables of places
#pragma once

#include "editor/SynthEditor.h"

class FileList_c;
class Morva_c;

class MorvaEditor_c : public SynthEditor_c {
public:
    static constexpr int kSlots = 138;
    static constexpr int kSubFrames = 7;
    static constexpr int kBackgroundId = 1;
    static constexpr CColor kTextColour = {206, 221, 239, 255};
    static constexpr CColor kSecondColour = {32, 39, 55, 255};

    // Sub-frame ids.
    enum Panel {
        kPanelMain = 1,
        kPanelSetup = 2,
        kPanelBank = 3,
        kPanelPreset = 4,
        kPanelName = 5,
        kPanelEdit = 6, // the framework's main edit frame
    };
    // The pages that slot 78 ("GUI Edit Page") picks.
    enum Page { kPageMain, kPageSetup, kPageBank, kPagePreset, kPageCount };

    // Slots the editor itself refers to.
    static constexpr int kSlotPage = 78;
    static constexpr int kSlotSetupVisible = 80;
    static constexpr int kMatrixRows = 11;
    static constexpr int kSlotMatrixSource = 88;
    static constexpr int kSlotMatrixDepth = 41;
    static constexpr int kSlotMatrixDest = 99;
    static constexpr int kSlotBankTable = 114;
    static constexpr int kSlotPresetTable = 117;
    // The wave menus' step zones, unzoomed pixels at each end.
    static constexpr int kStepZoneWidth = 14;
    static constexpr int kKnobFrames = 101;

    explicit MorvaEditor_c(Morva_c* product);

    // The panels, their controls and the page groups; false without an open product.
    bool buildFrame(void* parent, bool createFrame) override;
    // Depth range of each matrix row's amount display: 48 semitones when the
    // row's destination leads to a pitch, else none.
    void showMatrix() override;
    // A matrix destination's change updates the depth ranges first.
    void markDirty(int slot, bool refreshNow) override;
    // Command 51: shows the setup page.
    void flipFrame() override;
    // Every bitmap of the product into the shared cache.
    void loadBitmaps() override;
    void detachSynth() override;

    Morva_c* getProduct() const { return product; }

private:
    // MorvaEditorLayout.cpp
    void buildMainPanel(CModulFrameVk* panel);
    void buildMatrix(CModulFrameVk* panel);
    void buildMainKeys(CModulFrameVk* panel);
    void buildFilePanel(CModulFrameVk* panel, int baseSlot, FileList_c& list, bool presets);
    void buildNamePanel(CModulFrameVk* panel);
    void buildSetupPanel(CModulFrameVk* panel);
    // A knob from the film strip at unzoomed (x, y).
    void addKnob(CModulFrameVk* panel, int slot, int x, int y);

    void buildPanels();
    void declarePageGroups();

    Morva_c* product;
};
