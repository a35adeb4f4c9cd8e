// What the plug-in core asks of its editor, without knowing the GUI: the
// editor (Windows builds) registers itself with Synth::setEditorLink, and
// Synth's editor hooks (redraws, zoom, frame flip, pages, tracking, the
// keyboard display, the dialogs' owner window) go through this interface.
// The core may call from any thread that enters the plug-in (host
// automation can arrive on the audio thread); the editor carries out on its
// own thread only and keeps what arrives elsewhere for its next idle.
#pragma once

#include <atomic>

#include "framework/Note.h"

// Data handed along with a group edit (Synth::groupEdit); the editor's
// controls pass a GroupDeltaValue_c.
class PSUData_i {
public:
    virtual ~PSUData_i() = default;
};

class SynthEditorLink_i {
public:
    virtual ~SynthEditorLink_i() = default;
    // Host parameter `slot` changed; `now` asks for the control to follow at once.
    virtual void requestRedraw(int slot, bool now) = 0;
    virtual void requestRedrawAll() = 0;
    // The "GUI Resolution" setting to apply (zoom index).
    virtual void requestZoom(int zoom) = 0;
    // The zoom index the editor shows.
    virtual int currentZoom() const = 0;
    virtual void requestFlip() = 0;
    // The page groups are evaluated again.
    virtual void requestPages() = 0;
    // Every control's press in progress ends.
    virtual void requestEndTracking() = 0;
    // A key goes down or up on the editor's keyboard display (audio thread).
    virtual void noteShown(const NoteC_c& note, bool down) = 0;
    // The window dialogs are placed over; null while the editor is closed.
    virtual void* parentWindow() = 0;
    // The synth is going away: the editor must not call it any more.
    virtual void detachSynth() = 0;
};

// The synth's end of the link. Declared last among the synth's members, it
// is destroyed first and tells the editor, which outlives the synth (the
// effect deletes its editor in its own destructor).
class EditorLinkSlot {
public:
    EditorLinkSlot() = default;
    ~EditorLinkSlot()
    {
        if (SynthEditorLink_i* link = current.exchange(nullptr))
            link->detachSynth();
    }
    EditorLinkSlot(const EditorLinkSlot&) = delete;
    EditorLinkSlot& operator=(const EditorLinkSlot&) = delete;

    void set(SynthEditorLink_i* link) { current.store(link); }
    SynthEditorLink_i* get() const { return current.load(); }

private:
    std::atomic<SynthEditorLink_i*> current{nullptr};
};
