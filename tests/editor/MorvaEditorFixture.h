// The product's editor as the product makes it: a Morva_c on the in-process
// test host (MorvaTest, tests/plugin/product) with the product's artwork
// linked in, its MorvaEditor_c opened windowless or in a host window.
#pragma once

#include "MorvaFixture.h"
#include "editor/MorvaEditor.h"

#include <string>

class CModulFrameVk;

namespace morvaeditortest {

class MorvaEditorTest : public morvatest::MorvaTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the editor through the effect (window: the host's, or none) and runs the first idle.
    bool openEditor(void* window = nullptr);
    void closeEditor();
    void idle() { editor->idle(); }

    // The page slot 78 holds.
    int page() { return synth->getParaValue(MorvaEditor_c::kSlotPage); }
    // Sets slot 78 as the editor's controls do, and lets the editor follow.
    void showPage(int value);
    CModulFrameVk* panel(int id) { return editor->getSubFrame(id); }
    // The panel that holds panel `id` now (0 for none).
    int containerOf(int id);
    // The slot's control, or its menu.
    CView* slotView(int slot);
    // Normalised value of a list parameter's entry `value` (min..max).
    float listValue(int slot, int value);

    MorvaEditor_c* editor = nullptr;
};

} // namespace morvaeditortest
