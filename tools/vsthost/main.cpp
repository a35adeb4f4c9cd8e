// vsthost: the project's command-line VST 2.4 host.
//
//   vsthost info   <plugin> [--log file]
//   vsthost render <plugin> --out file.wav [--midi file.mid | --notes list]
//                  [--rate 44100] [--block 512] [--seconds n] [--tail 1.0]
//                  [--pcm16] [--no-idle] [--realtime] [--host-program t:n,...]
//                  [--midi-program t:n,...] [--within ms] [--log file]
//   vsthost editor <plugin> [--seconds 0.5] [--mouse kind:x:y,...] [--probe x:y,...]
//                  [--out shot.png] [--log file]      (Windows builds)
//   vsthost chunk  <plugin> [--program] [--load file] [--randomize seed] [--save file]
//                  [--sections] [--roundtrip]
//   vsthost fxp    <plugin> [--load file.fxp] [--randomize seed] [--save file.fxp] [--roundtrip]
//   vsthost params <plugin> [--indices a,b,...]
//   vsthost events <plugin> [--onset-frame n] [--silence-within seconds] [--cc a,b,...]
//                  [--midi-out-param n]
//   vsthost validate <plugin> [--quick] [--seed n]
//   vsthost clicks <plugin> [--programs n] [--notes n] [--seed n] [--voices a,b,...]
//                  [--rate hz] [--limit ratio]
//
// Host options: --host-vendor text, --host-product text, --host-version n.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Commands.h"

namespace {

void usage()
{
    std::fprintf(
        stderr,
        "usage: vsthost info <plugin> [options]\n"
        "       vsthost render <plugin> --out file.wav [--midi file.mid | --notes t:key:vel:dur,...]\n"
        "               [--rate hz] [--block frames] [--seconds n] [--tail seconds] [--pcm16]\n"
        "               [--no-idle] [--realtime] [--host-program t:n,...] [--midi-program t:n,...] [--within ms]\n"
        "       vsthost editor <plugin> [--seconds n] [--mouse ldown|lup|rdown|rup|move:x:y|wheel:x:y:delta,...]\n"
        "               [--probe x:y,...] [--out shot.png]\n"
        "       vsthost chunk <plugin> [--program] [--load file] [--randomize seed] [--save file]\n"
        "               [--sections] [--roundtrip]\n"
        "       vsthost fxp <plugin> [--load file.fxp] [--randomize seed] [--save file.fxp] [--roundtrip]\n"
        "       vsthost params <plugin> [--indices a,b,...]\n"
        "       vsthost events <plugin> [--onset-frame n] [--silence-within seconds] [--cc a,b,...]\n"
        "               [--midi-out-param n]\n"
        "       vsthost validate <plugin> [--quick] [--seed n]\n"
        "       vsthost clicks <plugin> [--programs n] [--notes n] [--seed n] [--voices a,b,...]\n"
        "               [--rate hz] [--limit ratio]\n"
        "options: --log file|-  --host-vendor text  --host-product text  --host-version n\n");
}

// Options that take no value.
bool isSwitch(const std::string& name)
{
    for (const char* known : {"pcm16", "quick", "no-idle", "realtime"}) {
        if (name == known)
            return true;
    }
    return false;
}

Arguments parse(int argc, char** argv)
{
    Arguments args;
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0) {
            const std::string name = argv[i] + 2;
            const bool hasValue = i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0 && !isSwitch(name);
            args.options[name] = hasValue ? argv[++i] : "";
        } else {
            args.positional.push_back(argv[i]);
        }
    }
    return args;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        usage();
        return 2;
    }
    const Arguments args = parse(argc, argv);
    const std::string command = argv[1];
    if (command == "info")
        return runInfo(args);
    if (command == "render")
        return runRender(args);
    if (command == "params")
        return runParams(args);
    if (command == "events")
        return runEvents(args);
    if (command == "editor")
        return runEditor(args);
    if (command == "chunk")
        return runChunk(args);
    if (command == "fxp")
        return runFxp(args);
    if (command == "validate")
        return runValidate(args);
    if (command == "clicks")
        return runClicks(args);
    usage();
    return 2;
}
