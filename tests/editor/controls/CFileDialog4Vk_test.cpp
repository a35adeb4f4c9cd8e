// The file button: a press runs its file dialog (title, filter and mode as
// built) and hands a chosen path to the editor as its text; a cancelled
// dialog changes nothing; Alt+Shift runs the button's command instead and
// shows the pressed look for 375 ms.
#include "ControlTestSupport.h"
#include "ControlTestSynth.h"

#include "editor/controls/CFileDialog4Vk.h"
#include "foundation/FileDialog.h"
#include "vstgui/GuiWindowSupport.h"

#include <gtest/gtest.h>

using namespace edctest;

namespace {

// Installed through setFileDialogPresenter, it records every request, notes whether the button
// looked pressed while the dialog was up, and returns answer; an empty answer acts as a cancel.
class ScriptedDialog : public FileDialogPresenter_i {
public:
    std::string present(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        pressedWhileShown = button && button->isPressed();
        return answer;
    }
    std::string answer;
    std::vector<FileDialogRequest> requests;
    CFileDialog4Vk* button = nullptr;
    bool pressedWhileShown = false;
};

struct FileButtonDialogTest : testing::Test {
    // Opens the synth, swaps in the scripted presenter (the destructor restores the previous one),
    // builds a save-mode button with tag 122 and the *.fxp type, then drains pending window
    // messages.
    FileButtonDialogTest()
    {
        synth.open();
        previous = setFileDialogPresenter(&dialog);
        StringList_c types;
        types.setText("*.fxp");
        button = holder.add(new CFileDialog4Vk(CRect(556, 270, 592, 302), &listener, 122, &synth, nullptr,
                                               "Export Morva Sound Program", "Standard FXP format", types, "My Sounds",
                                               kFileDialogSave));
        dialog.button = button;
        guitest::drainMessages();
    }
    ~FileButtonDialogTest() override { setFileDialogPresenter(previous); }

    ControlTestSynth synth;
    ScriptedDialog dialog;
    FileDialogPresenter_i* previous = nullptr;
    RecordingListener listener;
    // Declared after synth and listener, so the holder and the button it owns are destroyed before
    // the objects the button points to.
    FrameHolder holder;
    CFileDialog4Vk* button = nullptr;
};

TEST_F(FileButtonDialogTest, AChosenPathBecomesTheText)
{
    dialog.answer = "C:\\Users\\Me\\Documents\\Klänge\\Bright Lead (v2).fxp";
    CPoint where(560, 280);
    // The press runs the dialog at once and asks for no move or up events.
    EXPECT_EQ(button->onMouseDown(where, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ASSERT_EQ(dialog.requests.size(), 1u);
    const FileDialogRequest& request = dialog.requests[0];
    EXPECT_EQ(request.title, "Export Morva Sound Program");
    EXPECT_EQ(request.mode, kFileDialogSave);
    // The filter block begins with the description and contains the pattern; the default extension
    // is the pattern without "*.".
    EXPECT_EQ(request.filterBlock.substr(0, 19), "Standard FXP format");
    EXPECT_NE(request.filterBlock.find("*.fxp"), std::string::npos);
    EXPECT_EQ(request.defaultExtension, "fxp");
    // The pressed look is shown only while the dialog is up.
    EXPECT_TRUE(dialog.pressedWhileShown);
    EXPECT_FALSE(button->isPressed());
    // The non-ASCII path is handed on unchanged under tag 122 and becomes the button's text.
    EXPECT_EQ(listener.take(), (Calls{"text 122 " + dialog.answer}));
    EXPECT_EQ(button->getText(), dialog.answer);
}

TEST_F(FileButtonDialogTest, ACancelledDialogChangesNothing)
{
    dialog.answer = "C:\\first.fxp";
    CPoint where(560, 280);
    button->onMouseDown(where, kLButton);
    listener.take();
    // An empty answer is a cancel: nothing is reported and the earlier text stays.
    dialog.answer.clear();
    button->onMouseDown(where, kLButton);
    EXPECT_EQ(dialog.requests.size(), 2u);
    EXPECT_TRUE(listener.take().empty());
    EXPECT_EQ(button->getText(), "C:\\first.fxp");
    EXPECT_FALSE(button->isPressed());
}

TEST_F(FileButtonDialogTest, AltShiftRunsTheCommandInstead)
{
    button->setCommand(13, 122, 0);
    CPoint where(560, 280);
    button->onMouseDown(where, kLButton | kAlt);
    EXPECT_EQ(dialog.requests.size(), 1u) << "Alt alone opens the dialog";
    EXPECT_TRUE(synth.executed.empty());

    // With a command set, Alt+Shift executes it with its three values and opens no dialog.
    EXPECT_EQ(button->onMouseDown(where, kLButton | kAlt | kShift), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(synth.executed, (std::vector<ExecRecord>{{13, 122, 0}}));
    EXPECT_EQ(dialog.requests.size(), 1u);
    EXPECT_TRUE(button->isPressed());
    // The pressed look lasts 375 ms, so it is still on after 200 ms and off after 600.
    guitest::pump(200);
    EXPECT_TRUE(button->isPressed());
    guitest::pump(400);
    EXPECT_FALSE(button->isPressed());
    EXPECT_TRUE(listener.take().empty());
}

TEST_F(FileButtonDialogTest, WithoutCommandAltShiftOpensTheDialog)
{
    CPoint where(560, 280);
    // Without a command, Alt+Shift falls back to the dialog.
    button->onMouseDown(where, kLButton | kAlt | kShift);
    EXPECT_EQ(dialog.requests.size(), 1u);
    EXPECT_TRUE(synth.executed.empty());
}

TEST_F(FileButtonDialogTest, ACopyHasADialogOfItsOwn)
{
    // The copy is not owned by the holder, so the test releases it with forget.
    auto* copy = static_cast<CFileDialog4Vk*>(button->newCopy());
    // The copy has a dialog object of its own that carries the same title.
    EXPECT_NE(&copy->getDialog(), &button->getDialog());
    dialog.answer = "C:\\copy.fxp";
    CPoint where(560, 280);
    copy->onMouseDown(where, kLButton);
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].title, "Export Morva Sound Program");
    EXPECT_EQ(copy->getText(), "C:\\copy.fxp");
    copy->forget();
}

} // namespace
