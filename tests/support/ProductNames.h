// Product names for test instances. Settings values and program folders are
// keyed by the product name, so each instance of a run, and each run on the
// machine, gets a name of its own. A SynthConfig points at its name's text,
// so names handed to a configuration are kept for the whole process.
#pragma once

#include <string>

// family + pointer width + "_" + a token of this run + "_" + a counter,
// then "_" + base when given.
std::string uniqueProductName(const char* family, const char* base = nullptr);

// A copy of the text that lives as long as the process.
const char* keepForProcess(const std::string& text);
