// A button that asks for a file: a press runs a file dialog and hands the
// chosen path to the editor as the control's text (the editor passes it to
// the synth as the parameter's text). With Alt and Shift held, a press runs
// the button's command instead (the export button's quick export).
#pragma once

#include "editor/CControlVk.h"
#include "editor/controls/ControlDrawing.h"
#include "foundation/Strings.h"

#include <memory>

class CVSTGUITimer;
class FileDialog_c;
class Synth;

class CFileDialog4Vk : public CControlVk {
public:
    static constexpr int kPressedMs = 375;

    // `fileTypes`: the patterns ("*.fxp"); `startFolder`: none when
    // null or empty; `dialogMode`: open, save or folder (FileDialogMode).
    CFileDialog4Vk(const CRect& size, CControlListenerVk* listener, long tag, Synth* synth, CBitmap* bitmap,
                   const char* title, const char* filterText, const StringList_c& fileTypes, const char* startFolder,
                   int dialogMode);
    CFileDialog4Vk(const CFileDialog4Vk& other);
    ~CFileDialog4Vk() override;

    // The Alt+Shift command (code -1: none).
    void setCommand(int code, int first, int second);

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // The lower state while pressed.
    void draw(CDrawContext* pContext) override;
    // The pressed-look timer of the Alt+Shift command.
    CMessageResult notify(CBaseObject* sender, const char* message) override;
    CView* newCopy() const override { return new CFileDialog4Vk(*this); }

    bool isPressed() const { return pressed; }
    FileDialog_c& getDialog() { return *dialog; }

private:
    void makeDialog();
    void stopTimer();
    void setPressed(bool on);

    Synth* synth;
    controldrawing::HeldBitmap bitmap;
    std::string title;
    std::string filterText;
    StringList_c fileTypes;
    std::string startFolder;
    int dialogMode;
    std::unique_ptr<FileDialog_c> dialog;
    int commandCode = -1;
    int commandFirst = 0;
    int commandSecond = 0;
    CVSTGUITimer* timer = nullptr;
    bool pressed = false;
};
