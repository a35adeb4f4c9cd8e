// What the chunk and fxp commands share: starting instances, filling their
// parameters with random values, copying chunks and parameter values, and
// whole files as bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PluginInstance.h"
#include "PluginLibrary.h"

// A started instance of the library's plug-in; null (with a message) when it refuses.
std::unique_ptr<PluginInstance> startInstance(PluginLibrary& library);
// Sets every parameter the host sees to a value from a generator seeded with seed.
void randomizeParameters(PluginInstance& plugin, unsigned seed);
// A copy of the plug-in's chunk (program or bank); empty when there is none.
std::vector<unsigned char> copyChunk(PluginInstance& plugin, bool program);
// The bits of every parameter's value.
std::vector<std::uint32_t> parameterBits(PluginInstance& plugin);
// Prints how the values of b differ from a ("parameters: N identical" when they do not); true when identical.
bool reportParameters(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);
// Prints the section chain of a chunk and whether it is whole; true when it is.
bool reportChain(const std::vector<unsigned char>& chunk, bool listSections);
// Prints whether the body of a bank's 'PROG' section of order 0 equals the
// program chunk; true when it does or when the bank has no such section.
bool reportFirstProgram(const std::vector<unsigned char>& bank, const std::vector<unsigned char>& program);
// Prints whether two chunks are byte-identical; true when they are.
bool reportSame(const char* what, const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);

bool readFileBytes(const std::string& path, std::vector<unsigned char>& out);
bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
