/*
 * A file dialog as a pressable button control. Construction and copying build a FileDialog_c that
 * points into the control's own strings; a click runs it modally, and a chosen path becomes the
 * control's text and is reported as a change. A click with Alt and Shift, when a command is set,
 * sends that command to the synth instead and keeps the button drawn pressed until a kPressedMs
 * timer fires. The timer notifies this control, which then stops the timer and draws the button
 * released.
 */
#include "editor/controls/CFileDialog4Vk.h"

#include "foundation/FileDialog.h"
#include "plugin/synth/Synth.h"
#include "vstgui/CVSTGUITimer.h"

CFileDialog4Vk::CFileDialog4Vk(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth, CBitmap* bitmap,
                               const char* title, const char* filterText, const StringList_c& fileTypes,
                               const char* startFolder, int dialogMode)
    : CControlVk(size, listener, tag), synth(synth), bitmap(bitmap), title(title ? title : ""),
      filterText(filterText ? filterText : ""), fileTypes(fileTypes), startFolder(startFolder ? startFolder : ""),
      dialogMode(dialogMode)
{
    // As a text control, its change reaches the synth as text through the editor's listener.
    setTextControl(true);
    makeDialog();
}

CFileDialog4Vk::CFileDialog4Vk(const CFileDialog4Vk& other)
    : CControlVk(other), synth(other.synth), bitmap(other.bitmap), title(other.title), filterText(other.filterText),
      fileTypes(other.fileTypes), startFolder(other.startFolder), dialogMode(other.dialogMode),
      commandCode(other.commandCode), commandFirst(other.commandFirst), commandSecond(other.commandSecond)
{
    // A copy builds its own dialog, which points at the copy's strings.
    makeDialog();
}

CFileDialog4Vk::~CFileDialog4Vk()
{
    // Stopping the timer here means it cannot notify a destroyed control.
    stopTimer();
}

void CFileDialog4Vk::makeDialog()
{
    // The dialog keeps pointers to the texts: they are this control's own.
    dialog = std::make_unique<FileDialog_c>(synth);
    dialog->title = title.c_str();
    dialog->filterDescription = filterText.c_str();
    dialog->mode = dialogMode;
    dialog->setFilter(fileTypes);
    if (!startFolder.empty())
        dialog->setDefaultPath(Path_c(startFolder));
}

void CFileDialog4Vk::setCommand(int code, int first, int second)
{
    commandCode = code;
    commandFirst = first;
    commandSecond = second;
}

void CFileDialog4Vk::stopTimer()
{
    if (!timer)
        return;
    timer->stop();
    timer->forget();
    timer = nullptr;
}

void CFileDialog4Vk::setPressed(bool on)
{
    // Only a real change of state marks the control dirty.
    if (on != pressed)
        setDirty();
    pressed = on;
    redrawIfDirty();
}

CMouseEventResult CFileDialog4Vk::onMouseDown(CPoint& /*where*/, const long& buttons)
{
    setPressed(true);
    if (commandCode >= 0 && (buttons & kAlt) && (buttons & kShift) && synth) {
        synth->execCommand(commandCode, commandFirst, commandSecond, nullptr);
        stopTimer();
        // Any earlier timer is stopped first, so at most one runs.
        timer = new CVSTGUITimer(this, kPressedMs);
        timer->start();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    remember(); // the dialog's message loop may take the button out of its container
    const Path_c chosen = dialog->run();
    // An empty path leaves the text unchanged and reports nothing.
    if (chosen.length() > 0) {
        setText(chosen.getText());
        reportChange();
    }
    setPressed(false);
    // Balances the remember above.
    forget();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CFileDialog4Vk::draw(CDrawContext* pContext)
{
    controldrawing::drawFrame(pContext, bitmap.get(), size, pressed ? 1 : 0);
    CControlVk::draw(pContext);
}

CMessageResult CFileDialog4Vk::notify(CBaseObject* sender, const char* message)
{
    // Any message other than this control's own timer goes to the base class.
    if (message != CVSTGUITimer::kMsgTimer || !sender || sender != timer)
        return CControlVk::notify(sender, message);
    stopTimer();
    setPressed(false);
    return kMessageNotified;
}
