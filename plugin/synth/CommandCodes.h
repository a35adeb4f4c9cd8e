// The codes of command records (CmdRecord::code). Process-queue codes run on
// the audio thread (Synth::runProcessCmd); idle-queue codes on the
// user-interface thread (Synth::runIdleCmd); codes above kCmdLastIdleCode,
// and every code the idle table does not list, go to execCommand.
#pragma once

#include <cstdint>

enum SynthCommand : std::uint8_t {
    // execCommand (editor and keys)
    kCmdWaveStepUp = 2,
    kCmdWaveStepDown = 3,
    kCmdKeyDown = 5,
    kCmdKeyUp = 6,
    kCmdImportPresetPath = 13,
    kCmdNextPreset = 15,
    kCmdPreviousPreset = 16,
    kCmdShowPageButton = 19,
    kCmdVariation = 50,
    kCmdFlipFrame = 51,
    kCmdFilePage = 55,
    kCmdEditorNote = 61,
    kCmdForgetAssignments = 62,
    kCmdControllerTouched = 91,

    // Idle queue
    kCmdUndo = 26,
    kCmdRedo = 27,
    kCmdSetHostPara = 29,
    kCmdRecordUndo = 30,     // a: host index; b, midi: the new and the old value's bits
    kCmdProgramRequest = 73, // any two are equal (CmdRecord::equals)
    kCmdSelectPreset = 74,
    kCmdSelectBank = 75,
    kCmdParaChanged = 76,
    kCmdStepPreset = 77,
    kCmdStepBank = 78,
    kCmdSetInstrument = 79,
    kCmdMessageBox = 80, // text: owned message (new[]), data: static title
    kCmdLastIdleCode = 80,

    // Process queue
    kCmdNote = 'Q', // MIDI bytes to doMidi, accept check on
    kCmdReset = 'R',
    kCmdStopNotes = 'S',
    kCmdParaReaction = 'U',   // the engine's reaction to a stored value: text module, a instance, b parameter
    kCmdNoteUnchecked = 'X',  // MIDI bytes to doMidi, accept check off
    kCmdControllerMaps = 'Y', // 89: b = -1 all maps, else one host parameter's
};

static_assert(kCmdProgramRequest == 73 && kCmdControllerMaps == 89 && kCmdNote == 81, "codes are fixed values");
