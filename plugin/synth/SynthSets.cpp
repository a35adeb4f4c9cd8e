// How a parameter set travels, from whatever thread it comes:
//
//   value       stored at once (one atomic per parameter), so that reads,
//               displays and chunks see it; kept in PendingSets instead while
//               another thread's load holds the engine
//   engine      the module's reaction, its row's update and the product's
//               audio work: run at once inside a block of this instance,
//               while this thread holds the engine (a load) or while no block
//               has claimed it; otherwise queued for the next block's start
//   user side   undo record and the product's other reactions: at once on a
//               user-interface thread that gets its lock, otherwise posted
//               to the idle queue (undo records carry both values); the
//               redraw request goes to the editor, which keeps it for its idle
//
// The settings that save themselves or read files when set (system
// settings, controller assignments, tuning) react on the user-interface
// side only: a set from elsewhere stores the value and posts idle command 29.
#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/CurrentThread.h"
#include "foundation/UnitClamp.h"
#include "plugin/synth/Synth.h"

// The right to run engine work on this thread now: inside a block of this
// instance, while this thread holds a load, or, before a block has claimed
// the engine, for one thread at a time.
class Synth::EngineTurn {
public:
    explicit EngineTurn(Synth& synth) : synth(synth)
    {
        if (synth.isRenderingHere() || synth.holdsEngine()) {
            held = true;
            return;
        }
        const std::uintptr_t me = currentThreadId();
        if (synth.engineTurnOwner.load() == me) {
            held = true; // engine work that sets further parameters
            return;
        }
        // Claimed long since (the common case): a block must never find the
        // turn taken by a thread that is only asking.
        if (synth.renderClaimed.load())
            return;
        std::uintptr_t none = 0;
        if (!synth.engineTurnOwner.compare_exchange_strong(none, me))
            return;
        // The owner goes up before the claim is looked at; a block claims
        // before it looks at the owner: one of the two sees the other.
        if (synth.renderClaimed.load()) {
            synth.engineTurnOwner.store(0);
            return;
        }
        held = taken = true;
    }
    ~EngineTurn()
    {
        if (taken)
            synth.engineTurnOwner.store(0);
    }
    EngineTurn(const EngineTurn&) = delete;
    EngineTurn& operator=(const EngineTurn&) = delete;
    bool isHeld() const { return held; }

private:
    Synth& synth;
    bool held = false;
    bool taken = false;
};

// A set in flight: counted before the loading flag is looked at, so that a
// load (which raises the flag, then waits for no set in flight) and a set
// never overlap.
class Synth::SetGate {
public:
    explicit SetGate(Synth& synth) : synth(synth)
    {
        synth.setsInFlight.fetch_add(1);
        const std::uintptr_t loader = synth.loadingThread.load();
        kept = loader != 0 && loader != currentThreadId();
        closed = !synth.openFlag.load();
    }
    ~SetGate() { synth.setsInFlight.fetch_sub(1); }
    SetGate(const SetGate&) = delete;
    SetGate& operator=(const SetGate&) = delete;
    // Another thread's load holds the engine.
    bool isKept() const { return kept; }
    bool isClosed() const { return closed; }

private:
    Synth& synth;
    bool kept = false;
    bool closed = false;
};

bool Synth::onUserInterfaceSide() const
{
    return userInterfaceThreads.isCalling() && !isRenderingHere();
}

bool Synth::setsOnUserInterfaceOnly(const Part_c* module) const
{
    return module == &sysGlo || module == &ecs || module == &tuning;
}

bool Synth::storeValue(const SetRequest& request)
{
    ParaSet_c* set = request.module->getParaSet();
    if (set == nullptr || set->getPara(request.instance, request.para) == nullptr)
        return false;
    switch (request.form) {
    case SetForm::normalized:
        set->setNormalized(request.instance, request.para, clampUnit(request.value));
        break;
    case SetForm::integer:
        set->setValue(request.instance, request.para, request.integer);
        break;
    case SetForm::text:
        set->setFromString(request.instance, request.para, *request.text);
        break;
    }
    return true;
}

Synth::SetResult Synth::moduleSet(const SetRequest& request)
{
    if (request.module == nullptr || request.module->getParaSet() == nullptr)
        return SetResult::refused;
    const bool userInterfaceOnly = setsOnUserInterfaceOnly(request.module);
    float oldValue = 0.0f;
    std::string oldText;
    {
        SetGate gate(*this);
        if (gate.isClosed())
            return SetResult::refused;
        if (gate.isKept()) {
            if (request.form != SetForm::normalized)
                return SetResult::kept;
            const std::uint32_t flags = (request.withUndo ? PendingSets::kWithUndo : 0u) |
                                        (request.fromController ? PendingSets::kModuleSet : 0u);
            pendingSets.park(request.hostIndex, clampUnit(request.value), flags);
            return SetResult::kept;
        }
        oldValue = request.module->getNormalized(request.instance, request.para);
        if (request.form == SetForm::text && request.withUndo)
            request.module->valueToStore(request.instance, request.para, oldText);
        if (!storeValue(request))
            return SetResult::refused;
        if (!userInterfaceOnly) {
            if (!isRenderingHere())
                request.module->prepareReaction(request.instance, request.para);
            routeEngineReaction(request.module, request.instance, request.para);
        }
    }
    if (request.form == SetForm::text && request.withUndo && undoRecording && onUserInterfaceSide()) {
        const std::unique_lock<UserInterfaceLock> userInterface(userInterfaceLock, std::try_to_lock);
        if (userInterface.owns_lock())
            undo.recordTextChange(request.hostIndex, request.module, request.instance, request.para, oldText,
                                  *request.text);
    }
    const float newValue = request.form == SetForm::normalized
                               ? clampUnit(request.value)
                               : request.module->getNormalized(request.instance, request.para);
    routeUserInterfaceReaction(request, oldValue, newValue);
    return SetResult::applied;
}

Synth::SetResult Synth::setOrWaitForLoad(const SetRequest& request)
{
    const SetResult result = moduleSet(request);
    if (result != SetResult::kept || request.form == SetForm::normalized)
        return result;
    // Only the user-interface side makes integer and text sets: it may wait.
    LoadingScope load(*this);
    return load.isHeld() ? moduleSet(request) : SetResult::refused;
}

void Synth::runEngineReaction(Part_c* module, int instance, int para)
{
    if (module == nullptr)
        return;
    module->paraChanged(instance, para);
    updateRow(Part_c::kUpdateParaChanged, instance, module, para);
    if (isAudioSafeReaction(module, para))
        onParaChanged(instance, module, para);
}

void Synth::routeEngineReaction(Part_c* module, int instance, int para)
{
    EngineTurn turn(*this);
    if (turn.isHeld()) {
        runEngineReaction(module, instance, para);
        return;
    }
    CmdRecord record;
    record.code = kCmdParaReaction;
    record.a = instance;
    record.b = para;
    record.text = module;
    // A full queue loses no reaction: the next block refreshes everything.
    if (!processQueue.push(record, kPushAppend))
        engineRefreshPending.store(true);
}

void Synth::routeUserInterfaceReaction(const SetRequest& request, float oldValue, float newValue)
{
    Part_c* module = request.module;
    const bool userInterfaceOnly = setsOnUserInterfaceOnly(module);
    const bool productReaction = userInterfaceOnly || !isAudioSafeReaction(module, request.para);
    const bool recordsUndo = request.withUndo && undoRecording && request.form != SetForm::text;
    if (onUserInterfaceSide()) {
        const std::unique_lock<UserInterfaceLock> userInterface(userInterfaceLock, std::try_to_lock);
        if (userInterface.owns_lock()) {
            if (recordsUndo)
                undo.recordChange(request.hostIndex, module, request.instance, request.para, oldValue, newValue);
            if (userInterfaceOnly) {
                module->paraChanged(request.instance, request.para);
                updateRow(Part_c::kUpdateParaChanged, request.instance, module, request.para);
            }
            if (productReaction)
                onParaChanged(request.instance, module, request.para);
            redrawPara(request.hostIndex, request.redrawFlag, kWithLinks);
            return;
        }
    }
    if (recordsUndo)
        postUndoRecord(request.hostIndex, oldValue, newValue);
    if (userInterfaceOnly) {
        // The command sets the value again, reacts and redraws.
        pushCmd(kCmdSetHostPara, request.hostIndex, module->getValue(request.instance, request.para), nullptr, nullptr,
                kPushUnique);
        return;
    }
    if (productReaction)
        pushCmd(kCmdParaChanged, request.instance, request.para, module, nullptr, kPushUnique);
    redrawPara(request.hostIndex, request.redrawFlag, kWithLinks);
}

void Synth::postUndoRecord(int hostIndex, float oldValue, float newValue)
{
    CmdRecord record;
    record.code = kCmdRecordUndo;
    record.a = hostIndex;
    record.b = std::bit_cast<std::int32_t>(newValue);
    const auto old = std::bit_cast<std::uint32_t>(oldValue);
    std::memcpy(record.midi, &old, sizeof old);
    queueCmd(idleQueue, record, kPushAppend);
}

void Synth::recordPostedUndo(const CmdRecord& record)
{
    int instrument = -1;
    const EPAS_c* entry = bindingTable.mapped(bindingOf(record.a, instrument));
    if (entry == nullptr || !undoRecording)
        return;
    std::uint32_t old = 0;
    std::memcpy(&old, record.midi, sizeof old);
    const std::lock_guard<UserInterfaceLock> userInterface(userInterfaceLock);
    undo.recordChange(record.a, entry->module, BindingTable::instanceOf(*entry, instrument), entry->para,
                      std::bit_cast<float>(old), std::bit_cast<float>(record.b));
}

void Synth::refreshEngineReactions()
{
    for (int r = 0; r < rowCount; ++r) {
        const ModuleRow& row = rows[static_cast<std::size_t>(r)];
        if (row.instances.empty() || row.instances[0] == nullptr || setsOnUserInterfaceOnly(row.instances[0]))
            continue;
        for (int set = 0; set < instrumentCount; ++set) {
            if (row.paraSet != nullptr && row.paraSet->isValidSet(set))
                runEngineReaction(row.instances[0], set, -1);
        }
    }
    for (int set = 0; set < instrumentCount; ++set)
        refreshEngineState(set);
}
