// SynthEditor_c: the redraw queue and the idle refresh, keys, the note
// displays, and the synth's side of the link (requests from other threads
// wait for the next idle).
#include "editor/SynthEditor.h"

#include "editor/menus/CMenuSimple.h"
#include "foundation/CurrentThread.h"
#include "foundation/UnitClamp.h"
#include "plugin/synth/CommandCodes.h"
#include "plugin/synth/Synth.h"
#include "vstgui/CFrame.h"

#include <algorithm>

namespace {

constexpr int kBitsPerWord = 32;

// A note as one word for the audio thread: bit 31 set, channel, velocity, key.
constexpr std::uint32_t kNoteValid = 1u << 31;

std::uint32_t packNote(const NoteC_c& note, bool down)
{
    // Each field is clamped to its width: 7 bits for the key and velocity, 4 for the channel. A
    // key-up stores velocity 0. For example, channel 2, velocity 100 and key 60 give 0x8002643C.
    const auto key = static_cast<std::uint32_t>(std::clamp(note.key, 0, 127));
    const auto velocity = down ? static_cast<std::uint32_t>(std::clamp(note.velocity, 0, 127)) : 0u;
    const auto channel = static_cast<std::uint32_t>(std::clamp(note.channel, 0, 15));
    return kNoteValid | channel << 16 | velocity << 8 | key;
}

NoteC_c unpackNote(std::uint32_t word)
{
    // The masks give NoteC_c its arguments in the order key, velocity, channel; the valid bit is
    // dropped.
    return NoteC_c(static_cast<int>(word & 0x7F), static_cast<int>(word >> 8 & 0x7F),
                   static_cast<int>(word >> 16 & 0x0F));
}

} // namespace

// ---- The queue ----

void SynthEditor_c::markDirty(int slot, bool refreshNow)
{
    // A slot outside slotCount, or any call while the editor is closed, is ignored.
    if (slot < 0 || slot >= slotCount || !openFlag)
        return;
    const auto queued = redrawQueue.begin() + queueCount;
    // A full queue switches to a full redraw instead of dropping the slot; a slot already queued
    // is not added twice.
    if (queueCount >= kRedrawQueueSize)
        redrawAll = true;
    else if (std::find(redrawQueue.begin(), queued, slot) == queued)
        redrawQueue[static_cast<size_t>(queueCount++)] = slot;
    // An immediate refresh skips the page update, and the slot stays queued for the next idle.
    if (refreshNow)
        refreshSlot(slot, false);
}

void SynthEditor_c::markAllDirty()
{
    if (openFlag)
        redrawAll = true;
}

int SynthEditor_c::getQueuedSlot(int i) const
{
    return i >= 0 && i < queueCount ? redrawQueue[static_cast<size_t>(i)] : -1;
}

void SynthEditor_c::idle()
{
    if (!synth || !openFlag)
        return;
    Synth::BusyScope busy(*synth);
    // Idle commands and requests from other threads are taken first, so whatever they mark is
    // redrawn in this same idle.
    synth->runIdleCmds();
    takeForeignRequests();
    if (refreshEnabled && openFlag && (redrawAll || queueCount > 0)) {
        updating = true;
        // Taken out first: what the refresh marks again waits for the next idle.
        const bool all = redrawAll;
        const int count = queueCount;
        const std::array<int, kRedrawQueueSize> queued = redrawQueue;
        queueCount = 0;
        redrawAll = false;
        if (all) {
            refreshAll();
            if (mainEditFrame)
                mainEditFrame->setDirty();
        } else {
            // Slots are refreshed newest first, each with its page groups updated, and the loop
            // stops if the editor closes along the way.
            for (int i = count - 1; i >= 0 && openFlag; --i)
                refreshSlot(queued[static_cast<size_t>(i)], true);
        }
        updating = false;
    }
    AEffGUIEditor::idle();
}

void SynthEditor_c::refreshSlot(int slot, bool updatePagesToo)
{
    if (!synth)
        return;
    slot = clampSlot(slot);
    // updatePages does work only when this slot is some group's selector.
    if (updatePagesToo)
        updatePages(slot);
    const Slot& s = slots[slot];
    if (!s.control && !s.menu)
        return;
    const int para = slotParameter[slot];
    std::string text;
    synth->getParaText(para, text);
    const float value = clampUnitNanToZero(synth->getEditParameter(para));
    if (s.menu && s.kind == kKindMenu)
        s.menu->setNormalized(value);
    CControlVk* control = s.control;
    if (!control)
        return;
    control->setTextByTag(slot, text);
    control->setValueByTag(slot, value);
    // For a multi-entry control whose entry 0 is this slot, the other entries' values are read
    // from their own tags' parameters; the text goes only to this slot's tag.
    if (control->getEntryCount() > 1 && control->getEntryTag(0) == slot) {
        for (int e = 1; e < control->getEntryCount(); ++e) {
            const int tag = static_cast<int>(std::clamp<long>(control->getEntryTag(e), 0, kMaxSlots - 1));
            control->setValueByTag(tag, clampUnitNanToZero(synth->getEditParameter(slotParameter[tag])));
        }
    }
}

void SynthEditor_c::refreshAll()
{
    for (int i = 0; i < slotCount; ++i) {
        const CControlVk* control = slots[i].control;
        if (control && control->getEntryCount() > 1 && control->getEntryTag(0) != i)
            continue; // a multi-entry control refreshes from its entry 0's slot
        refreshSlot(i, false);
    }
    // Pages and the matrix are refreshed once, after every slot.
    updatePages(-1);
    showMatrix();
}

void SynthEditor_c::endAllTracking()
{
    for (int i = 0; i < slotCount; ++i) {
        if (slots[i].control && slots[i].control->isTracking())
            slots[i].control->releaseMouse();
    }
}

// ---- Keys ----

bool SynthEditor_c::onKeyDown(vst::VstKeyCode& keyCode)
{
    if (synth) {
        Synth::BusyScope busy(*synth);
        // The virtual key and modifier are combined as virt + 256 * modifier; for example, virt 3
        // with modifier 2 gives 515. The base class sees the key only when the synth does not take
        // it.
        if (synth->execCommand(kCmdKeyDown, keyCode.character, keyCode.virt + 256 * keyCode.modifier, nullptr))
            return true;
    }
    return AEffGUIEditor::onKeyDown(keyCode);
}

bool SynthEditor_c::onKeyUp(vst::VstKeyCode& keyCode)
{
    if (synth) {
        Synth::BusyScope busy(*synth);
        if (synth->execCommand(kCmdKeyUp, keyCode.character, keyCode.virt + 256 * keyCode.modifier, nullptr))
            return true;
    }
    return AEffGUIEditor::onKeyUp(keyCode);
}

// ---- Note displays ----

void SynthEditor_c::showNote(bool allDisplays, const NoteC_c& note)
{
    const auto show = [this, &note](int i) {
        CControlVk* display = noteDisplays[static_cast<size_t>(i)];
        if (!display)
            return;
        shownNotes[static_cast<size_t>(i)] = note;
        // The velocity is scaled to 0..1; for example, 64 gives about 0.504, and a key-up with
        // velocity 0 shows 0.
        display->setValue(static_cast<float>(std::clamp(note.velocity, 0, 127)) / 127.0f);
        markDirty(display->getTag(), false);
    };
    if (allDisplays) {
        for (int i = 0; i < kNoteDisplays; ++i)
            show(i);
        return;
    }
    // Without allDisplays, only the display index the synth picks for this note is set, and an
    // out-of-range index is ignored.
    const int i = Synth::getNoteDisplayIndex(note);
    if (i >= 0 && i < kNoteDisplays)
        show(i);
}

void SynthEditor_c::refreshNoteDisplays()
{
    for (CControlVk* display : noteDisplays) {
        if (display)
            display->setDirty();
    }
}

// ---- The synth's link ----

bool SynthEditor_c::onOwnThread() const
{
    return currentThreadId() == ownerThread;
}

void SynthEditor_c::requestRedraw(int slot, bool now)
{
    if (slot < 0 || slot >= kMaxSlots)
        return;
    if (onOwnThread())
        markDirty(slot, now);
    else
        pendingSlots[static_cast<size_t>(slot / kBitsPerWord)].fetch_or(1u << (slot % kBitsPerWord));
}

void SynthEditor_c::requestRedrawAll()
{
    if (onOwnThread())
        markAllDirty();
    else
        pendingAll.store(true);
}

void SynthEditor_c::requestZoom(int zoom)
{
    // A rebuild waits while a control is pressed: it would take the control
    // away under its own mouse handler.
    if (onOwnThread() && !isAnyControlTracking())
        setZoom(zoom);
    else
        pendingZoom.store(std::clamp(zoom, 0, kMaxZoom));
}

bool SynthEditor_c::isAnyControlTracking() const
{
    return std::any_of(slots.get(), slots.get() + slotCount,
                       [](const Slot& s) { return s.control && s.control->isTracking(); });
}

void SynthEditor_c::requestFlip()
{
    if (onOwnThread())
        flipFrame();
    else
        pendingFlip.store(true);
}

void SynthEditor_c::requestPages()
{
    if (onOwnThread())
        updatePages(-1);
    else
        pendingPages.store(true);
}

void SynthEditor_c::requestEndTracking()
{
    if (onOwnThread())
        endAllTracking();
    else
        pendingEndTracking.store(true);
}

void SynthEditor_c::noteShown(const NoteC_c& note, bool down)
{
    const int i = Synth::getNoteDisplayIndex(note);
    if (i >= 0 && i < kNoteDisplays)
        pendingNotes[static_cast<size_t>(i)].store(packNote(note, down));
}

void* SynthEditor_c::parentWindow()
{
    return frame ? frame->getSystemWindow() : nullptr;
}

void SynthEditor_c::detachSynth()
{
    synth = nullptr;
    // After this, the methods that test synth return at once.
    for (int i = 0; i < kMaxSlots; ++i)
        edits[i].forgetControls();
}

void SynthEditor_c::takeForeignRequests()
{
    for (size_t w = 0; w < pendingSlots.size(); ++w) {
        // The exchange clears each word as it is read, so a bit set concurrently is either taken
        // now or kept for the next idle.
        std::uint32_t bits = pendingSlots[w].exchange(0);
        for (int b = 0; bits != 0; ++b, bits >>= 1) {
            if (bits & 1u)
                markDirty(static_cast<int>(w) * kBitsPerWord + b, false);
        }
    }
    if (pendingAll.exchange(false))
        markAllDirty();
    if (pendingPages.exchange(false))
        updatePages(-1);
    if (pendingEndTracking.exchange(false))
        endAllTracking();
    for (size_t i = 0; i < pendingNotes.size(); ++i) {
        // A word without the valid bit means no note is pending for that display.
        if (const std::uint32_t word = pendingNotes[i].exchange(0); word & kNoteValid)
            showNote(false, unpackNote(word));
    }
    // Zoom and flip wait while any control is pressed, and their pending values stay set for a
    // later idle.
    if (isAnyControlTracking())
        return;
    if (const int zoom = pendingZoom.exchange(-1); zoom >= 0)
        setZoom(zoom);
    if (pendingFlip.exchange(false))
        flipFrame();
}
