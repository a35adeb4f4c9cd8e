/*
 * Makes three nodes called fileName that are not regular files, each in its own subfolder: a FIFO,
 * a folder and a symbolic link to /dev/null. If any cannot be made the result is empty, so callers
 * assert on that.
 */
#include "foundation/SaveTargets.h"

#include <sys/stat.h>
#include <unistd.h>

std::vector<SpecialNode> makeNodesThatAreNoRegularFile(const TempFolder& folder, const std::string& fileName)
{
    for (const char* sub : {"fifo", "folder", "device"})
        folder.folder(sub);
    std::vector<SpecialNode> nodes = {
        {"a FIFO without a reader", folder.path("fifo/" + fileName).getText()},
        {"a folder", folder.path("folder/" + fileName).getText()},
        {"a link to the null device", folder.path("device/" + fileName).getText()},
    };
    // && stops at the first failure, so the nodes after it are not attempted.
    const bool made = mkfifo((folder.native() / "fifo" / fileName).c_str(), 0600) == 0 &&
                      mkdir((folder.native() / "folder" / fileName).c_str(), 0700) == 0 &&
                      symlink("/dev/null", (folder.native() / "device" / fileName).c_str()) == 0;
    return made ? nodes : std::vector<SpecialNode>();
}
