// vsthost validate: a validator suite run against a plug-in library, in the
// spirit of the plug-in validators hosts trust. Each check prints one line,
// "PASS name" or "FAIL name: reason", and a summary line ends the run; the
// exit code is 0 only when every check passed.
//   --quick    fewer rates, shorter renders and fewer random cases (seconds)
//   --seed n   the seed of every random choice (values, block lengths, data)
// The groups (one source file each):
//   lifecycle   creation, open and close orders, mains and process calls in
//               the orders hosts use, blocks before mains on
//   audio       sample rates and block lengths (fixed and varying), notes
//               now and then, every sample judged, zero frames and missing
//               buffers, host time information absent or odd
//   parameters  random, non-finite and out-of-range values, every index
//               around the announced ones, the texts against their caps
//   programs    effSetProgram over every program and beyond, names by index
//   state       bank and program chunks: round trips, truncated and garbage
//               data
//   instances   several instances rendering interleaved, each with its own
//               state, closed in scrambled order
//   midi        a note at every frame of a block, controllers, pitch bend,
//               all-notes-off, offsets outside the block, crowded blocks,
//               system-exclusive events
//   dispatcher  every opcode with null pointers, unknown opcodes, editor
//               opcodes without an editor
//   threads     user-interface calls (parameters, texts, idle, chunks) while
//               the audio thread renders
#include <cstdio>
#include <cstdlib>

#include "Commands.h"
#include "Validator.h"

int runValidate(const Arguments& args)
{
    PluginLibrary library;
    if (!loadPluginLibrary(args, library))
        return 1;
    ValidateOptions options;
    options.quick = args.flag("quick");
    if (args.flag("seed"))
        options.seed = static_cast<unsigned>(std::strtoul(args.option("seed").c_str(), nullptr, 10));
    std::printf("validating %s (%s, seed %u)\n", args.positional[0].c_str(), options.quick ? "quick" : "full",
                options.seed);
    Validator validator(library, options);
    addLifecycleChecks(validator);
    addAudioChecks(validator);
    addParameterChecks(validator);
    addProgramChecks(validator);
    addStateChecks(validator);
    addInstanceChecks(validator);
    addMidiChecks(validator);
    addDispatcherChecks(validator);
    addThreadChecks(validator);
    return validator.finish();
}
