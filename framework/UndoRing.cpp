/*
 * Keeps a bounded undo/redo history over ever-growing indices oldest, current and newest, which
 * entry() maps into a fixed vector. The record methods ask opensEntry() whether an edit starts a
 * new entry or extends the newest one. newEntry() claims and clears a slot. undo() and redo() move
 * current and push the stored side back through the host. The busy flag is raised only around
 * those host calls, so any record they cause leaves the history unchanged.
 */
#include "framework/UndoRing.h"

#include <algorithm>

#include "framework/ModuleHost.h"
#include "framework/Part.h"

namespace {
// Old values above this are normalised values; text entries hold -1.
constexpr float kTextThreshold = -0.5f;
} // namespace

// The early return leaves capacity 0 and entries empty, and every record, undo and redo checks for
// that first.
UndoRing_c::UndoRing_c(ModuleHost_i* host, int n) : host(host)
{
    if (host == nullptr || n <= 0)
        return;
    capacity = n;
    entries.resize(static_cast<std::size_t>(n));
    // Reserved once, so excludePara never reallocates before it reaches kMaxExcluded ids.
    excluded.reserve(kMaxExcluded);
    reset();
}

void UndoRing_c::excludePara(int id)
{
    // Ids past kMaxExcluded are dropped and duplicates are not filtered, so callers check
    // isExcluded first.
    if (static_cast<int>(excluded.size()) < kMaxExcluded)
        excluded.push_back(id);
}

bool UndoRing_c::isExcluded(int id) const
{
    return std::find(excluded.begin(), excluded.end(), id) != excluded.end();
}

void UndoRing_c::reset()
{
    // With -1, -1 and 0, newest < oldest marks an empty history, and canUndo and canRedo both read
    // false.
    newest = -1;
    current = -1;
    oldest = 0;
    changed = false;
    busy = false;
}

UndoEntry_c& UndoRing_c::entry(int index)
{
    // Indices never wrap, so the slot is index mod capacity: with capacity 4, index 5 lands in
    // slot 1.
    return entries[static_cast<std::size_t>(index % capacity)];
}

// Whether a record of id opens a new entry: when asked to, when the ring is
// empty, when another parameter was edited last, and after an undo (an edit
// then starts a new history and drops what could be redone).
bool UndoRing_c::opensEntry(int id)
{
    if (newest < oldest || current != newest)
        changed = true;
    else
        changed = changed || entry(newest).id != id;
    return changed;
}

void UndoRing_c::newEntry(int id, Part_c* module, int set, int para)
{
    // At the head of history the ring grows, and once more than capacity indices exist oldest
    // follows: with capacity 4 the fifth entry gives newest 4 and oldest 1, so slot 0 leaves the
    // undo range.
    if (current == newest) {
        ++newest;
        oldest = std::max(oldest, newest + 1 - capacity);
    } else {
        // After undos current lies below newest: newest 5 and current 2 put the new entry at 3,
        // and 4 and 5 can no longer be redone; oldest is left as it was.
        newest = current + 1; // drops what could be redone
    }
    UndoEntry_c& e = entry(newest);
    e = UndoEntry_c();
    e.id = id;
    e.module = module;
    e.set = set;
    e.para = para;
    // Both sides start at kTextEntry, so the entry stays a text entry unless recordChange
    // overwrites oldValue.
    e.oldValue = kTextEntry;
    e.newValue = kTextEntry;
    changed = false;
}

void UndoRing_c::recordValue(int id, Part_c* module, int set, int para, float newValue)
{
    // Without a module the old value is taken as 0.
    const float old = module != nullptr ? module->getNormalized(set, para) : 0.0f;
    recordChange(id, module, set, para, old, newValue);
}

void UndoRing_c::recordChange(int id, Part_c* module, int set, int para, float oldValue, float newValue)
{
    if (entries.empty() || isExcluded(id))
        return;
    // This runs before the busy check, so a record during undo or redo can still set changed and
    // make the next real record open a new entry.
    const bool opens = opensEntry(id);
    if (busy)
        return;
    if (opens) {
        newEntry(id, module, set, para);
        // The old side is kept only when the entry opens; merged records update only the new side,
        // so one undo returns to the value before the first of them.
        entry(newest).oldValue = oldValue;
    }
    entry(newest).newValue = newValue;
    // Any record moves current back to newest, which makes this entry the next to undo.
    current = newest;
}

void UndoRing_c::recordText(int id, Part_c* module, int set, int para, const std::string& newText)
{
    std::string old;
    if (module != nullptr)
        module->valueToStore(set, para, old);
    recordTextChange(id, module, set, para, old, newText);
}

void UndoRing_c::recordTextChange(int id, Part_c* module, int set, int para, const std::string& oldText,
                                  const std::string& newText)
{
    if (entries.empty() || isExcluded(id))
        return;
    const bool opens = opensEntry(id);
    if (busy)
        return;
    if (opens) {
        newEntry(id, module, set, para);
        entry(newest).oldText = oldText;
    }
    entry(newest).newText = newText;
    current = newest;
}

void UndoRing_c::apply(const UndoEntry_c& e, bool forward, UndoStep* restored)
{
    UndoStep step;
    step.id = e.id;
    // Text entries are told apart only by the sentinel in oldValue.
    step.isText = e.oldValue <= kTextThreshold;
    if (step.isText) {
        step.text = forward ? e.newText : e.oldText;
        host->setParaText(e.id, step.text);
    } else {
        step.value = forward ? e.newValue : e.oldValue;
        host->applyPara(e.id, step.value, ModuleHost_i::kWithoutUndo);
    }
    if (restored != nullptr)
        *restored = step;
}

bool UndoRing_c::undo(UndoStep* restored)
{
    if (entries.empty() || host == nullptr)
        return false;
    // After a redo back to newest, an edit of that entry's id therefore merges into it.
    changed = false;
    // current below oldest means every kept entry has been undone.
    if (current < oldest)
        return false;
    busy = true;
    // A copy: the host's restore may record into the ring (ignored while busy).
    const UndoEntry_c e = entry(current);
    apply(e, kBackward, restored);
    // Decremented after apply, so current always names the next entry to undo.
    --current;
    busy = false;
    return true;
}

bool UndoRing_c::redo(UndoStep* restored)
{
    if (entries.empty() || host == nullptr)
        return false;
    changed = false;
    if (current >= newest)
        return false;
    busy = true;
    // Incremented first: current + 1 is the earliest undone entry, the one redo reapplies.
    ++current;
    const UndoEntry_c e = entry(current);
    apply(e, kForward, restored);
    busy = false;
    return true;
}
