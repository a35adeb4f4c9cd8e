#include "foundation/FileDialog.h"

std::string showSystemFileDialog(const FileDialogRequest& /*request*/)
{
    // No dialogs without a desktop: every dialog counts as cancelled.
    return {};
}
