/*
 * Checks a save path before anything is opened and turns a not-regular-file refusal into an error
 * box that shows the path.
 */
#include "framework/SaveTarget.h"

#include "foundation/MessageBox.h"
#include "foundation/UserFile.h"

std::string saveTargetRefusalText(const std::string& path)
{
    return "Could not save to this file: it is not a regular file!\n" + path;
}

bool confirmSaveTarget(const std::string& path)
{
    const FileRefusal refusal = checkSaveTarget(path);
    if (refusal == FileRefusal::kNotRegularFile)
        msgBoxError(kSaveErrorTitle, saveTargetRefusalText(path));
    // Other refusals return false without a message.
    return refusal == FileRefusal::kNone;
}
