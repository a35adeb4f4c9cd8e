// vsthost fxp: the current program as a preset file, as hosts write and read them.
//   --save file.fxp   writes "CcnK"/"FPCh" with the plug-in's id and its program chunk
//   --load file.fxp   checks the file (magic, id, size) and hands its chunk to setChunk
//   --randomize seed  sets every parameter to a random value first
//   --roundtrip       loads the saved file into a fresh instance and compares
//                     its program chunk and every parameter
// The header is printed as eight big-endian words. Exit code 1 when a check fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Commands.h"
#include "StateTools.h"

using namespace vst;

namespace {

constexpr std::size_t kHeaderBytes = 60;
constexpr std::size_t kNameBytes = 28;

std::uint32_t be32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

void putBe32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

std::vector<unsigned char> presetFile(PluginInstance& plugin, const std::vector<unsigned char>& chunk)
{
    std::vector<unsigned char> file(kHeaderBytes + chunk.size(), 0);
    std::memcpy(file.data(), "CcnK", 4);
    std::memcpy(file.data() + 8, "FPCh", 4);
    putBe32(file.data() + 12, 1);
    putBe32(file.data() + 16, static_cast<std::uint32_t>(plugin.effect->uniqueID));
    putBe32(file.data() + 20, 1);
    putBe32(file.data() + 24, 1);
    const std::string name = plugin.text(effGetProgramName);
    std::memcpy(file.data() + 28, name.data(), std::min(name.size(), kNameBytes - 1));
    putBe32(file.data() + 56, static_cast<std::uint32_t>(chunk.size()));
    if (!chunk.empty())
        std::memcpy(file.data() + kHeaderBytes, chunk.data(), chunk.size());
    return file;
}

void printHeader(const std::vector<unsigned char>& file)
{
    std::printf("header:");
    for (std::size_t at = 0; at < 28; at += 4)
        std::printf(" %08X", be32(file.data() + at));
    std::printf("\nname: \"%.*s\"\n", static_cast<int>(strnlen(reinterpret_cast<const char*>(file.data() + 28), 27)),
                reinterpret_cast<const char*>(file.data() + 28));
    std::printf("chunkSize: %u\n", be32(file.data() + 56));
}

// The chunk of a preset file for this plug-in; false (with the reason) when it is not one.
bool presetChunk(PluginInstance& plugin, const std::vector<unsigned char>& file, std::vector<unsigned char>& chunk)
{
    if (file.size() < kHeaderBytes || std::memcmp(file.data(), "CcnK", 4) != 0 ||
        std::memcmp(file.data() + 8, "FPCh", 4) != 0) {
        std::printf("fxp: not a program chunk file\n");
        return false;
    }
    if (be32(file.data() + 16) != static_cast<std::uint32_t>(plugin.effect->uniqueID)) {
        std::printf("fxp: made for another plug-in\n");
        return false;
    }
    const std::uint32_t size = be32(file.data() + 56);
    if (size > file.size() - kHeaderBytes) {
        std::printf("fxp: chunk size %u past the file's end\n", size);
        return false;
    }
    chunk.assign(file.begin() + kHeaderBytes, file.begin() + kHeaderBytes + size);
    return true;
}

bool loadPreset(PluginInstance& plugin, const std::vector<unsigned char>& file)
{
    std::vector<unsigned char> chunk;
    if (!presetChunk(plugin, file, chunk))
        return false;
    const VstIntPtr result = plugin.dispatch(effSetChunk, 1, static_cast<VstIntPtr>(chunk.size()), chunk.data());
    std::printf("loaded: %lld of %zu bytes\n", static_cast<long long>(result), chunk.size());
    return result == static_cast<VstIntPtr>(chunk.size());
}

} // namespace

int runFxp(const Arguments& args)
{
    PluginLibrary library;
    if (!loadPluginLibrary(args, library))
        return 1;
    std::unique_ptr<PluginInstance> plugin = startInstance(library);
    if (!plugin)
        return 1;
    bool ok = true;
    if (args.flag("load")) {
        std::vector<unsigned char> file;
        if (!readFileBytes(args.option("load"), file)) {
            std::fprintf(stderr, "vsthost: cannot read %s\n", args.option("load").c_str());
            return 1;
        }
        ok = loadPreset(*plugin, file);
    }
    if (args.flag("randomize"))
        randomizeParameters(*plugin,
                            static_cast<unsigned>(std::strtoul(args.option("randomize").c_str(), nullptr, 10)));
    if (!args.flag("save"))
        return ok ? 0 : 1;
    const std::vector<unsigned char> chunk = copyChunk(*plugin, true);
    if (chunk.empty()) {
        std::printf("fxp: no program chunk\n");
        return 1;
    }
    const std::vector<unsigned char> file = presetFile(*plugin, chunk);
    printHeader(file);
    if (!writeFileBytes(args.option("save"), file)) {
        std::fprintf(stderr, "vsthost: cannot write %s\n", args.option("save").c_str());
        return 1;
    }
    if (args.flag("roundtrip")) {
        std::vector<unsigned char> written;
        std::unique_ptr<PluginInstance> fresh = startInstance(library);
        if (!fresh || !readFileBytes(args.option("save"), written))
            return 1;
        ok = loadPreset(*fresh, written) && ok;
        ok = reportSame("roundtrip", chunk, copyChunk(*fresh, true)) && ok;
        std::vector<std::uint32_t> before = parameterBits(*plugin);
        std::vector<std::uint32_t> after = parameterBits(*fresh);
        ok = reportParameters(before, after) && ok;
    }
    return ok ? 0 : 1;
}
