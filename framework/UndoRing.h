// The undo/redo history of host-parameter edits: a ring of n entries, each
// one edit of one host parameter (its normalised value or its text).
// Successive changes of the same parameter merge into one entry until another
// parameter is edited or setChanged() marks a new step, so a knob drag undoes
// in one step. Undo and redo restore through the host (applyPara without
// undo recording, setParaText); while they run, recording does nothing.
// One thread owns the ring at a time: the plug-in records and applies on its
// user-interface side only.
//
// Indices grow without wrapping (entry i lives in slot i mod n): O..C can be
// undone, C+1..N redone.
#pragma once

#include <string>
#include <vector>

class ModuleHost_i;
class Part_c;

struct UndoEntry_c {
    int id = -1; // host parameter index
    Part_c* module = nullptr;
    int set = 0;
    int para = -1;
    float oldValue = 0.0f; // normalised; kTextEntry marks a text entry
    float newValue = 0.0f;
    std::string oldText;
    std::string newText;
};

// What an undo or redo restored.
struct UndoStep {
    int id = -1;
    bool isText = false;
    float value = 0.0f;
    std::string text;
};

class UndoRing_c {
public:
    static constexpr int kMaxExcluded = 128;
    static constexpr float kTextEntry = -1.0f;

    // Without a host or with n <= 0 the ring has no entries and does nothing.
    UndoRing_c(ModuleHost_i* host, int n);

    // Appends an id that is never recorded (at most 128).
    void excludePara(int id);
    bool isExcluded(int id) const;
    // The next record opens a new entry.
    void setChanged() { changed = true; }
    // Forgets every entry.
    void reset();

    // Records a new normalised value of host parameter id, which is parameter
    // para of module's row set; the old value is read from the module when a
    // new entry opens.
    void recordValue(int id, Part_c* module, int set, int para, float newValue);
    // The same with the value before the change as the caller saw it (a
    // change recorded after it was made, on another thread).
    void recordChange(int id, Part_c* module, int set, int para, float oldValue, float newValue);
    // The same for a text; the old text is the parameter's storable text.
    void recordText(int id, Part_c* module, int set, int para, const std::string& newText);
    void recordTextChange(int id, Part_c* module, int set, int para, const std::string& oldText,
                          const std::string& newText);

    // Restores the newest undoable entry's old value or text through the
    // host; false when there is nothing to undo. restored (optional) gets
    // what was restored.
    bool undo(UndoStep* restored = nullptr);
    // Re-applies the next undone entry's new value or text.
    bool redo(UndoStep* restored = nullptr);

    bool canUndo() const { return !entries.empty() && current >= oldest; }
    bool canRedo() const { return !entries.empty() && current < newest; }
    // Entries that can be undone / redone.
    int undoCount() const { return canUndo() ? current - oldest + 1 : 0; }
    int redoCount() const { return entries.empty() ? 0 : newest - current; }
    bool isApplying() const { return busy; }

private:
    UndoEntry_c& entry(int index);
    bool opensEntry(int id);
    void newEntry(int id, Part_c* module, int set, int para);
    // Restores an entry's old (backward) or new (forward) side.
    static constexpr bool kForward = true;
    static constexpr bool kBackward = false;
    void apply(const UndoEntry_c& e, bool forward, UndoStep* restored);

    std::vector<UndoEntry_c> entries;
    ModuleHost_i* host;
    int capacity = 0;
    int newest = -1;  // N
    int current = -1; // C
    int oldest = 0;   // O
    bool changed = false;
    bool busy = false;
    std::vector<int> excluded;
};
