// The test host's commands. Each returns the process exit code.
#pragma once

#include <map>
#include <string>
#include <vector>

// Parsed command line: positional arguments and --name value options.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;

    std::string option(const std::string& name, const std::string& fallback = std::string()) const;
    double number(const std::string& name, double fallback) const;
    bool flag(const std::string& name) const { return options.count(name) != 0; }
};

int runInfo(const Arguments& args);
int runRender(const Arguments& args);
int runEditor(const Arguments& args);
int runChunk(const Arguments& args);
int runFxp(const Arguments& args);
int runParams(const Arguments& args);
int runEvents(const Arguments& args);
int runValidate(const Arguments& args);
int runClicks(const Arguments& args);

// Loads the library named by the first positional argument and configures
// the host callback from the options; prints the reason and returns false
// when it cannot.
class PluginLibrary;
bool loadPluginLibrary(const Arguments& args, PluginLibrary& library);
