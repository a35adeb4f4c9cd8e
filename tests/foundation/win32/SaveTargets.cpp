/*
 * Returns three existing targets that are no regular file: a folder it creates, the null device
 * and a serial port name.
 */
#include "foundation/SaveTargets.h"

std::vector<SpecialNode> makeNodesThatAreNoRegularFile(const TempFolder& folder, const std::string& fileName)
{
    folder.folder("folder/" + fileName);
    return {
        {"a folder", folder.path("folder/" + fileName).getText()},
        {"the null device", folder.path("NUL").getText()},
        {"a serial port's name", folder.path("COM1.mod").getText()},
    };
}
