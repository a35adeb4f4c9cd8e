// The value-entry dialog as a modal Win32 dialog from the library's own
// resources.
#include "editor/ValueDialog.h"

#include "foundation/Strings.h"

#include <windows.h>

namespace valuedialog {

namespace {

struct DialogState {
    float value;
    bool semitones;
};

// The handle is looked up from this function's address, so the dialog resource comes from the
// module holding this code; the reference count is left unchanged.
HMODULE ownModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ownModule), &module);
    return module;
}

void initField(HWND dialog, const DialogState& state)
{
    WideBlock wide(utf8ToWide(formatValue(state.value, state.semitones)));
    SetDlgItemTextW(dialog, kFieldId, wide ? reinterpret_cast<LPCWSTR>(wide.get()) : L"");
    HWND field = GetDlgItem(dialog, kFieldId);
    // The whole text is selected and focused, so typing replaces it.
    SendMessageW(field, EM_SETSEL, 0, -1);
    SetFocus(field);
}

void readField(HWND dialog, DialogState& state)
{
    wchar_t buffer[kFieldChars] = {};
    GetDlgItemTextW(dialog, kFieldId, buffer, kFieldChars);
    // The last character is forced to a terminator, so at most 19 characters are read.
    buffer[kFieldChars - 1] = 0;
    state.value = parseValue(wideToUtf8(reinterpret_cast<const char16_t*>(buffer)), state.semitones);
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // The DialogState pointer passed through DialogBoxParamW is kept in DWLP_USER so that
        // WM_COMMAND can reach it.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        initField(dialog, *reinterpret_cast<DialogState*>(lParam));
        return FALSE; // the focus is set
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            if (auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER)))
                readField(dialog, *state);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            // Cancel and close leave state.value untouched, so run returns the opening value.
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

float run(float value, bool semitones)
{
    DialogState state{value, semitones};
    DialogBoxParamW(ownModule(), MAKEINTRESOURCEW(kDialogId), nullptr, dialogProc, reinterpret_cast<LPARAM>(&state));
    return state.value;
}

} // namespace valuedialog
