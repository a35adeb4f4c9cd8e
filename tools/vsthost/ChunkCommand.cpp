// vsthost chunk: saves and restores a plug-in's state as its chunk.
//   --program         the current program instead of the whole bank
//   --load file       hands the file's bytes to setChunk first
//   --randomize seed  sets every parameter to a random value first
//   --save file       writes the chunk
//   --sections        lists the chunk's sections
// A bank's first 'PROG' section is compared with the program chunk.
//   --roundtrip       restores the chunk into a fresh instance and compares
//                     its chunk (byte for byte) and every parameter (bit for bit)
// Exit code 1 when a check fails.
#include <cstdio>
#include <cstdlib>

#include "Commands.h"
#include "StateTools.h"

using namespace vst;

int runChunk(const Arguments& args)
{
    PluginLibrary library;
    if (!loadPluginLibrary(args, library))
        return 1;
    const bool program = args.flag("program");
    std::unique_ptr<PluginInstance> plugin = startInstance(library);
    if (!plugin)
        return 1;
    bool ok = true;
    if (args.flag("load")) {
        std::vector<unsigned char> bytes;
        if (!readFileBytes(args.option("load"), bytes)) {
            std::fprintf(stderr, "vsthost: cannot read %s\n", args.option("load").c_str());
            return 1;
        }
        const VstIntPtr result = plugin->dispatch(effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(bytes.size()),
                                                  bytes.empty() ? nullptr : bytes.data());
        std::printf("setChunk: %lld\n", static_cast<long long>(result));
    }
    if (args.flag("randomize"))
        randomizeParameters(*plugin,
                            static_cast<unsigned>(std::strtoul(args.option("randomize").c_str(), nullptr, 10)));
    const std::vector<unsigned char> chunk = copyChunk(*plugin, program);
    std::printf("chunk: %zu bytes\n", chunk.size());
    if (chunk.empty())
        return 1;
    ok = reportChain(chunk, args.flag("sections")) && ok;
    if (!program)
        ok = reportFirstProgram(chunk, copyChunk(*plugin, true)) && ok;
    if (args.flag("save") && !writeFileBytes(args.option("save"), chunk)) {
        std::fprintf(stderr, "vsthost: cannot write %s\n", args.option("save").c_str());
        ok = false;
    }
    if (args.flag("roundtrip")) {
        std::unique_ptr<PluginInstance> fresh = startInstance(library);
        if (!fresh)
            return 1;
        std::vector<unsigned char> copy = chunk;
        const VstIntPtr result =
            fresh->dispatch(effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(copy.size()), copy.data());
        std::printf("setChunk: %lld\n", static_cast<long long>(result));
        ok = reportSame("roundtrip", chunk, copyChunk(*fresh, program)) && ok;
        ok = reportParameters(parameterBits(*plugin), parameterBits(*fresh)) && ok;
    }
    return ok ? 0 : 1;
}
