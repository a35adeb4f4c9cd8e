// The two command queues and what their records do. The process queue runs
// on the audio thread at the start of each block; the idle queue on the
// user-interface thread (timer, host idle, entry points of an instance
// without a timer). Records that carry an owned text (message boxes) free it
// whether they run, are cancelled or are never queued.
#include <cstring>
#include <new>

#include "engine/voice/Instrument.h"
#include "foundation/MessageBox.h"
#include "foundation/Timer.h"
#include "plugin/synth/Synth.h"

namespace {

// Passed as a mask to onKey in execCommand, so only the low eight bits of b reach it.
constexpr int kKeyMask = 0xFF;

// The code is narrowed to the record's 8-bit field, so callers check it with isCode first.
CmdRecord makeRecord(int code, int a, int b, void* text, void* data)
{
    CmdRecord record;
    record.code = static_cast<std::uint8_t>(code);
    record.a = a;
    record.b = b;
    record.text = text;
    record.data = data;
    return record;
}

// Only 1 to 255 fit the 8-bit code without change, and 0 marks a cancelled record. For example,
// 256 would narrow to 0 and be taken for a cancelled record, so it is refused here.
bool isCode(int code)
{
    return code > 0 && code <= 0xFF;
}

} // namespace

// Returns false when the record is dropped or the queue refuses it, and the caller then still owns
// any text in it. The mode is passed on to the queue unchanged (append or replace).
bool Synth::queueCmd(CmdBuffer_c& queue, const CmdRecord& record, int mode)
{
    // Controller maps are re-sent only once audio runs.
    if (record.code == kCmdControllerMaps && framesProcessed.load() == 0)
        return false;
    return queue.push(record, mode);
}

bool Synth::pushCmd(int code, int a, int b, void* text, void* data, int mode)
{
    return isCode(code) && queueCmd(idleQueue, makeRecord(code, a, b, text, data), mode);
}

bool Synth::pushProcessCmd(int code, int a, int b, void* text, void* data, int mode)
{
    return isCode(code) && queueCmd(processQueue, makeRecord(code, a, b, text, data), mode);
}

bool Synth::postMessageBox(const std::string& text, const char* title, int a, int b, int mode)
{
    // The copy includes the terminating zero. On success the queue owns it, and releaseRecord
    // frees it after the box is shown. The title is only pointed to, never freed, so it must stay
    // valid until the record runs.
    char* copy = new (std::nothrow) char[text.size() + 1];
    if (copy == nullptr)
        return false;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    if (pushCmd(kCmdMessageBox, a, b, copy, const_cast<char*>(title), mode))
        return true;
    delete[] copy;
    return false;
}

void Synth::releaseRecord(const CmdRecord& record)
{
    // A cancelled record keeps its original code in cancelledCode, so a cancelled message box
    // still frees its text. Other records' text pointers (parts, notes) are not owned and are left
    // alone.
    const bool message = record.code == kCmdMessageBox || (record.code == 0 && record.cancelledCode == kCmdMessageBox);
    if (message)
        delete[] static_cast<char*>(record.text);
}

// Empties the whole queue without running anything, and frees only the texts that message boxes
// own.
void Synth::freeQueuedTexts(CmdBuffer_c& queue)
{
    CmdRecord record;
    while (queue.pop(record))
        releaseRecord(record);
}

void Synth::postIdleCommand(int code, int a, int b)
{
    // The controller handler's notice replaces an equal one still queued.
    const int mode = code == kCmdControllerTouched ? kPushReplace : kPushAppend;
    pushCmd(code, a, b, nullptr, nullptr, mode);
}

void Synth::runProcessCmd(const CmdRecord& record)
{
    // Runs on the audio thread. Codes not handled here go on to the idle queue.
    switch (record.code) {
    case 0:
        releaseRecord(record);
        return;
    case kCmdNote:
    case kCmdNoteUnchecked:
        if (Instrument_c* instrument = getInstrument(record.a))
            instrument->doMidi(record.midi, record.code == kCmdNote);
        return;
    case kCmdReset:
        resetAll();
        return;
    case kCmdStopNotes:
        allNotesOff(record.a);
        return;
    case kCmdParaReaction:
        runEngineReaction(static_cast<Part_c*>(record.text), record.a, record.b);
        return;
    case kCmdControllerMaps:
        // A b of -1 means every controller map; otherwise a and b pick one map.
        if (record.b == -1)
            applyAllControllerMaps();
        else
            applyControllerMap(record.a, record.b);
        return;
    default: {
        // Re-posted without its data pointer. If the idle queue refuses it, releaseRecord frees a
        // message box's text so that nothing is lost unowned.
        const CmdRecord repost = makeRecord(record.code, record.a, record.b, record.text, nullptr);
        if (!queueCmd(idleQueue, repost, kPushAppend))
            releaseRecord(repost);
        return;
    }
    }
}

void Synth::runIdleCmd(const CmdRecord& record)
{
    // Codes above the idle range skip the switch and go straight to execCommand.
    if (record.code > kCmdLastIdleCode) {
        execCommand(record.code, record.a, record.b, record.text);
        return;
    }
    switch (record.code) {
    case 0:
        releaseRecord(record);
        return;
    case kCmdUndo:
        undo.undo();
        redrawAll();
        return;
    case kCmdRedo:
        undo.redo();
        redrawAll();
        return;
    case kCmdRecordUndo:
        recordPostedUndo(record);
        return;
    case kCmdSetHostPara: {
        // a is the host parameter index and b the value to set. A lookup that finds nothing, or
        // finds no module, changes nothing.
        const ParaTarget target = lookupPara(record.a);
        if (target.found && target.module != nullptr) {
            target.module->setValue(target.instance, target.para, record.b);
            onParaChanged(target.instance, target.module, target.para);
            redrawPara(record.a, kRedrawAtOnce, kAlone);
        }
        return;
    }
    case kCmdProgramRequest:
        if (sysGlo.isOn(0, SysGlo_c::kAllowHostProgram))
            requestProgram(record.b);
        return;
    case kCmdSelectPreset:
    case kCmdStepPreset:
        selectPreset(record.a, record.b);
        return;
    case kCmdSelectBank:
        selectBankEntry(record.a, record.b, kPlainEntry);
        return;
    case kCmdStepBank:
        selectBankEntry(record.a, record.b, kForceEntry);
        return;
    case kCmdParaChanged:
        onParaChanged(record.a, static_cast<Part_c*>(record.text), record.b);
        return;
    case kCmdSetInstrument:
        setCurInstrument(record.a);
        return;
    case kCmdMessageBox: {
        const char* title = static_cast<const char*>(record.data);
        // A null title is shown as an empty string. The text is freed only after the box returns.
        msgBoxErrorC(title != nullptr ? title : "", static_cast<const char*>(record.text));
        releaseRecord(record);
        return;
    }
    default:
        execCommand(record.code, record.a, record.b, record.text);
        return;
    }
}

void Synth::runIdleCmds()
{
    // Another user-interface thread's set or load first.
    const std::lock_guard<UserInterfaceLock> userInterface(userInterfaceLock);
    // fetch_add returns the earlier depth, so a drain that starts while another is running undoes
    // its increment and leaves at once.
    if (idleDrainDepth.fetch_add(1) != 0) {
        idleDrainDepth.fetch_sub(1);
        return;
    }
    // exchange clears the request in the same step, so each request gives one full redraw.
    if (layoutRedrawPending.exchange(false)) {
        redrawAll();
        requestUpdateDisplay();
    }
    // At most one ring's worth: a command that queues itself again waits
    // for the next drain instead of holding this one.
    CmdRecord record;
    for (int n = 0; n < idleQueue.capacity() && idleQueue.pop(record); ++n)
        runIdleCmd(record);
    // -1 means nothing is pending. Starting from 2, the count goes to 1 and then to 0 on the next
    // two drains, and the third drain applies the resolution and leaves -1.
    if (editorResolutionCountdown != -1) {
        if (editorResolutionCountdown == 0)
            applyEditorResolution(sysGlo.getValue(0, SysGlo_c::kGuiResolution));
        --editorResolutionCountdown;
    }
    tickInfo();
    sysGlo.savePendingChange();
    idleDrainDepth.fetch_sub(1);
}

void Synth::serviceIdleFromEntry()
{
    // Only at the outermost entry point, and only for an open instance.
    if (busyCount.load() != 0 || !openFlag.load())
        return;
    timer.serviceStartRequest();
    // While the timer runs, its callback drains the queue instead.
    if (timer.isRunning())
        return;
    BusyScope busy(*this);
    runIdleCmds();
}

void Synth::timerCallback(void* userData, unsigned /*message*/, std::uintptr_t /*id*/, std::uint32_t /*time*/)
{
    auto* synth = static_cast<Synth*>(userData);
    if (synth == nullptr)
        return;
    // Records this thread as a user-interface thread before it tries for the lock.
    synth->userInterfaceThreads.mark();
    // A host call in progress keeps the idle work for the next tick.
    const std::unique_lock<UserInterfaceLock> userInterface(synth->userInterfaceLock, std::try_to_lock);
    if (!userInterface.owns_lock() || !synth->openFlag.load())
        return;
    BusyScope busy(*synth);
    synth->runIdleCmds();
}

void Synth::requestUpdateDisplay()
{
    // Display updates are held back until startupDone is set (setBankChunk sets it).
    if (startupDone.load())
        updateDisplay();
}

bool Synth::execCommand(int code, int a, int b, void* text)
{
    BusyScope busy(*this);
    // An a of -1 stands for the current instrument. The return value says whether the command was
    // consumed.
    const int instrument = a == -1 ? currentInstrument : a;
    switch (code) {
    case kCmdKeyDown:
        return onKey(b & kKeyMask);
    case kCmdImportPresetPath: {
        std::string path;
        // The current instrument's preset load path, as stored text, becomes the value of
        // parameter a.
        synGloIns.valueToStore(currentInstrument, SynGloIns_c::kPresetLoadPath, path);
        setParaFromString(a, path);
        return true;
    }
    case kCmdNextPreset:
        stepPreset(instrument, kNextPreset);
        return true;
    case kCmdPreviousPreset:
        stepPreset(instrument, kPreviousPreset);
        return true;
    case kCmdFlipFrame:
        if (editor != nullptr)
            flipEditorFrame();
        return true;
    case kCmdEditorNote:
        if (text != nullptr) {
            const auto* note = static_cast<const Note_c*>(text);
            // text carries a Note_c here; its key and velocity are played with 0 as the third
            // value.
            playEditorNote(NoteC_c(note->key, note->velocity, 0));
        }
        return true;
    case kCmdForgetAssignments:
        // A negative touchedPara means no parameter was touched, so there is nothing to remove.
        if (touchedPara >= 0)
            ecs.removeAssignment(currentInstrument, touchedPara);
        return true;
    case kCmdControllerTouched:
        // Consumed without further work.
        return true;
    default:
        // Key-up (6) among them: never consumed.
        return false;
    }
}
