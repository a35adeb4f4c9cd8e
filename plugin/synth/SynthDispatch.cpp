// The host's dispatcher calls from its user-interface side, one at a time
// with the plug-in's own idle work. A host may call from more than one
// thread, and where it sends no idle calls the timer's service thread drains
// the idle queue (foundation/posix/Timer.cpp): the user-interface lock keeps
// all of them apart. The idle drain only tries it (a call in progress leaves
// the work to the next tick), and the audio thread never takes it: its
// opcodes pass straight through, so that a load holding the lock may wait
// for a block to end.
#include <mutex>

#include "plugin/synth/Synth.h"

Synth::VstIntPtr Synth::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (isAudioThreadOpcode(opcode))
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    // Closing waits for a timer callback in progress, which may be telling
    // the host of a change; the host may answer with a call of its own, and
    // that call must find the lock free.
    if (opcode == vst::effClose)
        timer.stop();
    const std::lock_guard<UserInterfaceLock> userInterface(userInterfaceLock);
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}
