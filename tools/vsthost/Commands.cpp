/*
 * Provides lookups on the parsed options, plus the start-up step most commands share.
 * loadPluginLibrary needs a positional plug-in path. It copies the host identity options onto the
 * HostCallback singleton and sets its log before the library is loaded. It prints why and returns
 * false when the path is missing or loading fails.
 */
#include <cstdio>
#include <cstdlib>

#include "Commands.h"
#include "HostCallback.h"
#include "PluginLibrary.h"

namespace {

// With no --log it gives null. An empty value or "-" gives stderr, and "stdout" gives stdout. Any
// other value is a file opened for writing; a failed fopen's null is passed on like having no log.
std::FILE* openLog(const Arguments& args)
{
    if (!args.flag("log"))
        return nullptr;
    const std::string path = args.option("log");
    if (path.empty() || path == "-")
        return stderr;
    if (path == "stdout")
        return stdout;
    return std::fopen(path.c_str(), "w");
}

} // namespace

std::string Arguments::option(const std::string& name, const std::string& fallback) const
{
    auto it = options.find(name);
    return it != options.end() ? it->second : fallback;
}

double Arguments::number(const std::string& name, double fallback) const
{
    auto it = options.find(name);
    // A present but empty value falls back. Non-numeric text gives 0 from atof, not the fallback:
    // "--seed abc" yields 0.
    return it != options.end() && !it->second.empty() ? std::atof(it->second.c_str()) : fallback;
}

bool loadPluginLibrary(const Arguments& args, PluginLibrary& library)
{
    if (args.positional.empty()) {
        std::fprintf(stderr, "vsthost: no plug-in given\n");
        return false;
    }
    HostCallback& host = HostCallback::instance();
    host.vendor = args.option("host-vendor", host.vendor);
    host.product = args.option("host-product", host.product);
    // The value is read as a double and truncated, so "2400.9" becomes 2400.
    host.versionAnswer = static_cast<vst::VstInt32>(args.number("host-version", host.versionAnswer));
    host.setLog(openLog(args));
    if (!library.load(args.positional[0])) {
        std::fprintf(stderr, "vsthost: cannot load %s: %s\n", args.positional[0].c_str(), library.error().c_str());
        return false;
    }
    return true;
}
