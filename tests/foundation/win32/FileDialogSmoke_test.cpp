// The real system dialogs, opened and cancelled by a helper thread that
// presses Cancel on every dialog box of this process: needs a display, never
// a person.
#include "foundation/FileDialog.h"

#include "foundation/Registry.h"
#include "foundation/TestValueNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <windows.h>

namespace {

class Owner : public FileDialogOwner_i {
public:
    Path_c getLibraryPath() override { return Path_c(); }
    void* getDialogParentWindow() override { return nullptr; }
};

// A helper thread that every 100 ms visits all top-level windows and posts Cancel to each visible
// one of this process with class #32770, the standard dialog class; the destructor stops and joins
// the thread.
class DialogCanceller {
public:
    DialogCanceller()
        : thread([this] {
              while (!done.load()) {
                  EnumWindows(cancelIfDialog, reinterpret_cast<LPARAM>(this));
                  Sleep(100);
              }
          })
    {
    }
    ~DialogCanceller()
    {
        done.store(true);
        thread.join();
    }
    std::atomic<int> cancelled{0};

private:
    // Returns TRUE so EnumWindows moves on to the next window; cancelled counts posts, which can
    // repeat for one dialog until it closes.
    static BOOL CALLBACK cancelIfDialog(HWND window, LPARAM self)
    {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        // 16 wide characters leave room for #32770 and its terminator; longer class names are cut
        // short and do not match.
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (process == GetCurrentProcessId() && IsWindowVisible(window) && lstrcmpW(className, L"#32770") == 0) {
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
            ++reinterpret_cast<DialogCanceller*>(self)->cancelled;
        }
        return TRUE;
    }

    std::atomic<bool> done{false};
    std::thread thread;
};

TEST(FileDialogSmoke, RealDialogsOpenAndCancel)
{
    Owner owner;
    // A value name private to this process, so parallel runs sharing one registry do not see each
    // other's values.
    const std::string valueName = testValueName("Smoke");
    for (int mode : {kFileDialogOpen, kFileDialogSave, kFileDialogFolder}) {
        SCOPED_TRACE(mode);
        // A new canceller for each mode, so its count reflects that mode's dialog alone.
        DialogCanceller canceller;
        {
            FileDialog_c dialog(&owner);
            dialog.setDefaultName(valueName.c_str());
            dialog.title = "Morva smoke test";
            dialog.filterDescription = "Presets";
            dialog.setFilter("*.fxp *.fxb");
            dialog.mode = mode;
            EXPECT_TRUE(dialog.run().isEmpty());
        }
        EXPECT_GE(canceller.cancelled.load(), 1);
    }
    std::string remembered;
    // A cancelled dialog must have stored nothing under the name; it is deleted anyway to clean up
    // after a failure.
    EXPECT_FALSE(readRegString(valueName, &remembered));
    deleteRegValue(valueName);
}

} // namespace
