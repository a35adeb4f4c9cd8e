/*
 * Builds the product-editor fixture on MorvaTest. SetUp takes the editor the product created.
 * openEditor and closeEditor go through the effect's dispatcher, as a host would. After each open
 * the first idle runs and the host log is cleared. showPage and listValue turn a list index into
 * the normalised parameter value. containerOf and slotView find panels and slot views.
 */
#include "MorvaEditorFixture.h"

#include "editor/menus/CMenuSimple.h"

namespace morvaeditortest {

void MorvaEditorTest::SetUp()
{
    MorvaTest::SetUp();
    editor = dynamic_cast<MorvaEditor_c*>(synth->getEditor());
    // A product without a MorvaEditor_c editor stops the test in SetUp.
    ASSERT_NE(editor, nullptr) << "the product makes its editor";
}

void MorvaEditorTest::TearDown()
{
    // The editor is closed before MorvaTest's own teardown runs.
    closeEditor();
    MorvaTest::TearDown();
}

bool MorvaEditorTest::openEditor(void* window)
{
    // Only a reply of 1 counts as opened. The host log is cleared either way.
    const bool opened = dispatch(vst::effEditOpen, 0, 0, window) == 1;
    if (opened)
        idle(); // the full refresh that opening asks for
    host.clearCalls();
    return opened;
}

void MorvaEditorTest::closeEditor()
{
    if (record != nullptr)
        dispatch(vst::effEditClose);
}

void MorvaEditorTest::showPage(int value)
{
    // The idle afterwards lets the editor apply the page change before the test looks at the
    // panels.
    synth->setParameterAutomated(MorvaEditor_c::kSlotPage, listValue(MorvaEditor_c::kSlotPage, value));
    idle();
}

int MorvaEditorTest::containerOf(int id)
{
    CModulFrameVk* view = panel(id);
    // Panels 1 to kSubFrames-1 are searched in order. The first panel other than id that holds the
    // view as a child is returned. The result is 0 when the panel is missing or no panel holds it.
    for (int container = 1; view && container < MorvaEditor_c::kSubFrames; ++container) {
        CModulFrameVk* holder = panel(container);
        if (container != id && holder && holder->isChild(view))
            return container;
    }
    return 0;
}

CView* MorvaEditorTest::slotView(int slot)
{
    // The slot's control is returned when it has one; otherwise its menu, which may be null.
    if (CControlVk* control = editor->getSlotControl(slot))
        return control;
    return editor->getSlotMenu(slot);
}

float MorvaEditorTest::listValue(int slot, int value)
{
    const int min = synth->getParaMin(slot);
    const int max = synth->getParaMax(slot);
    // For example, min 0, max 3 and value 2 give 2/3.
    return static_cast<float>(value - min) / static_cast<float>(max - min);
}

} // namespace morvaeditortest
