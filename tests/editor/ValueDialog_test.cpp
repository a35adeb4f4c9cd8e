// The value-entry dialog: its texts and values in both forms, and the real
// dialog driven from a timer of the test's thread (it is modal).
#include "EditorFixture.h"

#include "editor/ValueDialog.h"

#include <cmath>
#include <string>

#include <windows.h>

using namespace editortest;

// The semitone form shows value x 48 as semitones:cents, so 0.2604167 x 48 = 12.5 gives "12:50"
// and -0.005 x 48 = -0.24 gives "-0:24"; the plain form keeps four decimals, and NaN shows "0:00".
TEST(ValueDialogText, ShowsPlainValuesAndSemitonesWithCents)
{
    const struct {
        float value;
        bool semitones;
        const char* text;
    } cases[] = {
        {0.25f, false, "0.2500"},    {-1.0f, false, "-1.0000"},     {0.5f, true, "24:00"},
        {0.2604167f, true, "12:50"}, {-0.2604167f, true, "-12:50"}, {0.0f, true, "0:00"},
        {1.0f, true, "48:00"},       {-0.005f, true, "-0:24"},      {NAN, true, "0:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuedialog::formatValue(c.value, c.semitones), c.text);
    }
}

// Text that cannot be read gives 0: "abc", "7" in semitone form without a colon, and "1e39", which
// is beyond float range; "-0:24" reads back as -0.24 / 48.
TEST(ValueDialogText, ReadsTypedValues)
{
    const struct {
        const char* text;
        bool semitones;
        float value;
    } cases[] = {
        {"0.2500", false, 0.25f},         {"abc", false, 0.0f},  {"12:50", true, 12.5f / 48.0f},
        {"-12:50", true, -12.5f / 48.0f}, {"7", true, 0.0f},     {"24:00", true, 0.5f},
        {"-0:24", true, -0.24f / 48.0f},  {"1e39", false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(valuedialog::parseValue(c.text, c.semitones), c.value, 1e-6f);
    }
}

namespace {

// What the timer does with the dialog once it is up.
struct DialogScript {
    const wchar_t* typed = nullptr; // null: close the dialog instead of SET
    // Texts read from the field, the title bar and the OK button when the dialog appears.
    std::wstring shown;
    std::wstring caption;
    std::wstring button;
    int ticks = 0;
};
// A thread timer's callback gets no user data, so it reaches the script through this global.
DialogScript* gScript = nullptr;

// Callback for EnumThreadWindows: "#32770" is the standard Windows dialog class, and the first
// visible one is written through result while FALSE stops the enumeration.
BOOL CALLBACK findDialog(HWND window, LPARAM result)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (std::wstring(className) == L"#32770" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }
    return TRUE;
}

// Runs from the modal dialog's message loop on the test's thread; until the dialog is visible it
// returns and waits for the next tick, then kills its timer so that it acts only once.
VOID CALLBACK driveDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog)
        return;
    KillTimer(nullptr, id);
    wchar_t text[64] = {};
    GetDlgItemTextW(dialog, valuedialog::kFieldId, text, 64);
    gScript->shown = text;
    GetWindowTextW(dialog, text, 64);
    gScript->caption = text;
    GetDlgItemTextW(dialog, IDOK, text, 64);
    gScript->button = text;
    // Typing replaces the field text and sends the OK command; without a typed text the dialog is
    // closed instead.
    if (gScript->typed) {
        SetDlgItemTextW(dialog, valuedialog::kFieldId, gScript->typed);
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    } else {
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    }
}

float runScripted(SynthEditor_c& editor, float value, bool semitones, DialogScript& script)
{
    gScript = &script;
    // A timer with no window fires for this thread every 50 ms, and the modal loop inside
    // showValueDialog dispatches it.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, driveDialog);
    const float result = editor.showValueDialog(value, semitones);
    // The timer is also killed here in case the callback never found the dialog.
    KillTimer(nullptr, timer);
    gScript = nullptr;
    return result;
}

} // namespace

TEST_F(EditorTest, TheDialogShowsTheValueAndReturnsWhatIsTyped)
{
    TestEditor& editor = makeEditor(makeSynth());
    struct Case {
        float value;
        bool semitones;
        const wchar_t* typed;
        const wchar_t* shown;
        float result;
    };
    // Each run shows a real window (about 2 s under Wine without a window
    // manager); the texts themselves are covered by ValueDialogText.
    const Case cases[] = {
        {0.25f, false, L"0.75", L"0.2500", 0.75f},
        {0.5f, true, L"-12:50", L"24:00", -12.5f / 48.0f},
        {0.5f, true, nullptr, L"24:00", 0.5f},                                           // closed: the value stays
        {-0.3f, false, L"123456789012345678901234", L"-0.3000", 1234567890123456789.0f}, // 19 characters read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : L"(closed)");
        DialogScript script;
        script.typed = c.typed;
        const float result = runScripted(editor, c.value, c.semitones, script);
        EXPECT_EQ(script.shown, c.shown);
        EXPECT_EQ(script.caption, L"Enter Value");
        EXPECT_EQ(script.button, L"SET");
        // The tolerance is relative plus 1e-6, so the 19-digit result is compared to about a
        // millionth of itself.
        EXPECT_NEAR(result, c.result, std::fabs(c.result) * 1e-6f + 1e-6f);
    }
}
