// SynthEditor_c: the framework's plug-in editor. The host opens and closes
// it (AEffGUIEditor); it is the listener of every control it builds; it
// ties each control to a parameter slot (slot i addresses host parameter
// map[i], identity by default), refreshes the controls from the synth at
// idle time, keeps the sub-frames and page groups, the zoom and the fonts,
// and shares its bitmaps with every other editor of the process.
//
// The product editor derives from it: it loads its bitmaps (loadBitmaps),
// builds its sub-frames and controls with the builders below in buildFrame,
// sets the open flag and declares its page groups.
//
//   SynthEditor.cpp          construction, bitmap cache, open/close, frames, zoom
//   SynthEditorRefresh.cpp   redraw queue, idle, refresh, keys, notes, the synth's link
//   SynthEditorListener.cpp  value changes from the controls to the synth
//   SynthEditorPages.cpp     sub-frames and page groups
//   SynthEditorBuilders.cpp  the control builders
//   ValueDialog.h            the value-entry dialog
#pragma once

#include "editor/CControlVk.h"
#include "editor/CModulFrameVk.h"
#include "editor/Edit.h"
#include "editor/PageGroup.h"
#include "foundation/Strings.h"
#include "plugin/synth/SynthEditorLink.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/Held.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

class CBitmap;
class CMenuSimple;
class CMenuWithSub;
class CMenuECS;
class CMenuFreq;
class COnOffButtonVk;
class COnOffButtonFile;
class COnLightVk;
class CRadioButtonVk;
class CVarDisplay;
class CPlusMinusDisplay;
class CModDepthDisp;
class CLabelVk;
class CTouchAreaVk;
class CFileDialog4Vk;
class Synth;

class SynthEditor_c : public AEffGUIEditor, public CControlListenerVk, public SynthEditorLink_i {
public:
    static constexpr int kMaxSlots = 8192;
    static constexpr int kMaxSubFrames = 768;
    static constexpr int kMaxPageGroups = 256;
    static constexpr int kRedrawQueueSize = 64;
    static constexpr int kFontCount = 49;
    static constexpr int kNoteDisplays = 3;
    static constexpr int kBitmapCacheSize = 601;
    static constexpr int kZoomIdStep = 200; // zoomed artwork: id + 200 x zoom index
    static constexpr int kMaxZoom = 2;
    static constexpr int kLockAttempts = 4; // waits of 5000 ms for sSharedLock
    static constexpr int kCloseWaits = 5;   // waits of 50 ms for a refresh pass
    static constexpr unsigned kCloseWaitMs = 50;
    static constexpr const char* kMainEditFrameName = "MainEditFrame";
    static constexpr const char* kMainBackFrameName = "MainBackFrame";

    // What a slot holds (set by the builders).
    enum SlotKind {
        kKindPlain = 0,
        kKindButton = 5,
        kKindRadio = 7,
        kKindMenu = 9,
        kKindVarDisplay = 11,
        kKindPlusMinus = 12,
        kKindModDepth = 13,
    };

    // slots: parameter slots in use (1..8192); subFrames: sub-frame ids in use
    // (1..768); secondBackgroundId -1: none.
    SynthEditor_c(Synth* synth, int slots, int subFrames, int backgroundId, int secondBackgroundId, bool zoomEnabled);
    ~SynthEditor_c() override;

    // ---- AEffEditor ----
    // Builds the frame in the host's window, then applies the "GUI Resolution" setting.
    bool open(void* ptr) override;
    void close() override;
    // Runs the synth's idle commands, refreshes what is queued, then the frame's idle.
    void idle() override;
    // Offered to the synth first (command 5 / 6), then to the frame.
    bool onKeyDown(vst::VstKeyCode& keyCode) override;
    bool onKeyUp(vst::VstKeyCode& keyCode) override;

    // ---- Virtual operations ----
    // Every slot empty with the identity map, every sub-frame pointer cleared; closed.
    virtual void reInit();
    // Gives back every cached bitmap of the process (the last editor does this).
    virtual void unloadBitmaps();
    // The frame (when createFrame) and the main sub-frames; the product adds its controls.
    virtual bool buildFrame(void* parent, bool createFrame);
    // Takes the sub-frames and controls apart and releases them; the CFrame
    // too when destroyFrame, else it stays, empty.
    virtual void closeFrame(bool destroyFrame);
    // After page groups moved pages.
    virtual void pagesChanged() {}
    // The value-entry dialog (semitones: the semitones:cents form); the value it leaves.
    virtual float showValueDialog(float value, bool semitones);
    virtual void showMatrix() {}
    // Kind 9: the menu's font; kinds 11-13: the control's.
    virtual void setSlotFont(int slot, CFontRef font);
    virtual void setSlotHoriAlign(int slot, CHoriTxtAlign align);
    // Font int(size x 0.8), kept within 4..48.
    virtual CFontRef getFont(float size);
    // All four coordinates scaled, the rectangle put in order.
    virtual CRect scaleRect(const CRect& rect);
    // Shows page pages[value] in the container (Part of the page groups; see SynthEditorPages.cpp).
    virtual void showPage(CViewContainer* container, const int* pages, int value, bool& moved);
    // Sub-frame id in front inside sub-frame containerId.
    virtual void showSubFrame(int containerId, int id);
    // Every slot's control ends its press.
    virtual void endAllTracking();
    // Queues the slot for the next idle (refreshNow: at once as well).
    virtual void markDirty(int slot, bool refreshNow);
    virtual void markAllDirty();
    // The note (velocity 0: released) on every note display or on the synth's choice.
    virtual void showNote(bool allDisplays, const NoteC_c& note);
    virtual void refreshNoteDisplays();
    virtual void refreshAll();
    // The slot's controls follow the synth (updatePages: its page groups too).
    virtual void refreshSlot(int slot, bool updatePages);
    // Swaps the main edit frame and the main back frame.
    virtual void flipFrame();
    // Rebuilds the open editor at zoom index 0..2; without that zoom's
    // backgrounds it stays as it is (a trace line tells).
    virtual void setZoom(int zoom);
    virtual int getZoom() const;
    virtual void textChanged(int /*slot*/, const std::string& /*text*/) {}
    // Depth display at unscaled x, y, width, height.
    virtual CModDepthDisp* addModDepthDisp(CModulFrameVk* subFrame, int slot, int x, int y, int width, int height);
    virtual CModDepthDisp* addModDepthDispScaled(CModulFrameVk* subFrame, int slot, int x, int y, int width,
                                                 int height);
    // Removes and releases the sub-frame's children, releases it, clears the pointer.
    virtual void releaseView(CModulFrameVk*& view);
    // The product loads its bitmaps here (loadBitmap).
    virtual void loadBitmaps() {}
    virtual void resize(int width, int height);
    // Takes nested sub-frames out of each other and out of the main edit frame.
    virtual void detachSubFrames();
    virtual void hideNested(int id, int count);

    // ---- CControlListenerVk ----
    void valueChanged(CControl* control) override;
    void touchBegin(CControl* control, bool right) override;
    void touchEnd(CControl* control) override;
    void controlEntered(CControl* control) override;
    // c x numerator / denominator of the zoom (1/1, 3/2, 2/1); c without zoom.
    int scale(int coordinate) override;

    // ---- SynthEditorLink_i (the synth's side; any thread) ----
    void requestRedraw(int slot, bool now) override;
    void requestRedrawAll() override;
    void requestZoom(int zoom) override;
    int currentZoom() const override { return getZoom(); }
    void requestFlip() override;
    void requestPages() override;
    void requestEndTracking() override;
    void noteShown(const NoteC_c& note, bool down) override;
    void* parentWindow() override;
    void detachSynth() override;

    // ---- Bitmaps ----
    // The cached bitmap of resource id (+ 200 x zoom index with zoom); null
    // outside 0..600 or when the resource gives no image. The cache keeps the reference.
    CBitmap* loadBitmap(int id);
    // The same at a given zoom index.
    CBitmap* loadBitmapAt(int id, int zoom);
    // For tests: the cache entry, without loading.
    static CBitmap* getCachedBitmap(int id);
    static int getEditorCount();

    // ---- Builders (x, y in unzoomed pixels unless said; each returns what it made, or null) ----
    CControlVk* addControl(CControlVk* control, int slot, CModulFrameVk* subFrame);
    CControlVk* addSharedControl(CControlVk* control, int firstSlot, int count, CModulFrameVk* subFrame);
    // Width and height in zoomed pixels.
    CMenuWithSub* addMenu(CModulFrameVk* subFrame, int slot, int x, int y, int width, int height,
                          CHoriTxtAlign align = kCenterText, bool strip = true);
    CMenuWithSub* addMenuScaled(CModulFrameVk* subFrame, int slot, int x, int y, int width, int height,
                                CHoriTxtAlign align = kCenterText, bool strip = true);
    CMenuECS* addMenuECS(CModulFrameVk* subFrame, int slot, int x, int y, CBitmap* bitmap);
    // width < 0: the bitmap's width x half its height.
    CMenuFreq* addMenuFreq(CModulFrameVk* subFrame, int slot, int x, int y, int width, int height, CHoriTxtAlign align,
                           CBitmap* bitmap, int textSlot, int textOffset);
    COnOffButtonVk* addOnOffButton(CModulFrameVk* subFrame, int slot, int x, int y, CBitmap* bitmap);
    COnOffButtonFile* addOnOffButtonFile(CModulFrameVk* subFrame, int slot, int x, int y, int fontSize, CBitmap* bitmap,
                                         int pathSlot, bool showName, bool endZones, CHoriTxtAlign align = kLeftText);
    COnLightVk* addOnLight(CModulFrameVk* subFrame, int slot, int x, int y, CBitmap* bitmap);
    CRadioButtonVk* addRadioButton(CModulFrameVk* subFrame, int slot, int x, int y, int columns, int rows,
                                   CBitmap* bitmap);
    CVarDisplay* addVarDisplay(CModulFrameVk* subFrame, int slot, int x, int y, int width, int height, CColor colour);
    // Rectangles as given (already at the zoom).
    CPlusMinusDisplay* addPlusMinusDisplay(CModulFrameVk* subFrame, int slot, const CRect& rect, const CRect& textRect,
                                           const CRect& plusRect, const CRect& minusRect, CColor colour);
    CLabelVk* addLabel(CModulFrameVk* subFrame, int slot, int x, int y, int width, int height, CColor colour,
                       CHoriTxtAlign align);
    CLabelVk* addParaLabel(CModulFrameVk* subFrame, int slot, int x, int y, int width, int height, CColor colour);
    // width -1: the bitmap's width x half its height; bitmap may be null.
    CTouchAreaVk* addTouchArea(CModulFrameVk* subFrame, int slot, int code, int first, int second, int x, int y,
                               int width, int height, CBitmap* bitmap);
    CFileDialog4Vk* addFileButton(CModulFrameVk* subFrame, int slot, const char* title, const char* filterText,
                                  const StringList_c& fileTypes, const char* startFolder, int dialogMode, int x, int y,
                                  CBitmap* bitmap);

    // ---- Sub-frames and page groups (SynthEditorPages.cpp) ----
    // A sub-frame at scaled (x, y) with the bitmap's size; null for an id
    // outside 1..767 or taken, a negative position, or a bitmap without size.
    CModulFrameVk* addSubFrame(int id, int x, int y, CBitmap* bitmap, const char* name);
    CModulFrameVk* getSubFrame(int id) const;
    // Lists a sub-frame made elsewhere under an id as well: the main frames and
    // sub-frames already listed stay with their owner, any other one the
    // editor takes over (and releases when it closes); false when refused.
    bool storeSubFrame(int id, CModulFrameVk* subFrame);
    // 0, or the count when the table is full.
    int addPageGroup(const PageGroup_c::Values& values);
    // The same from a selector, a container and the page ids (the rest -1).
    int addPageGroup(int selector, int container, std::initializer_list<int> pages);
    const PageGroup_c& getPageGroup(int i) const;
    int getPageGroupCount() const { return pageGroupCount; }
    // Shows each group's page for its selector (key: a selector slot, -1: every group).
    void updatePages(int key);
    void removeSubFrameFrom(CViewContainer* container, int id);
    void removeSubFrameFromId(int containerId, int id);

    // ---- Slots ----
    void setSlotRange(int slot, int range);
    void setSlotMouseEnabled(int slot, bool on);
    CControlVk* getSlotControl(int slot) const;
    CMenuSimple* getSlotMenu(int slot) const;
    int getSlotKind(int slot) const;
    // Host parameter a slot addresses (identity after reInit); a negative index is refused.
    void setSlotParameter(int slot, int hostIndex);
    int getSlotParameter(int slot) const;
    Edit& getEdit(int slot);
    void setNoteDisplay(int i, CControlVk* display);
    // The slot clamped to 0..slots in use - 1.
    int clampSlot(int slot) const;

    // ---- State ----
    Synth* getSynth() const { return synth; }
    bool isEditorOpen() const { return openFlag; }
    void setOpenFlag(bool on) { openFlag = on; }
    bool isRefreshEnabled() const { return refreshEnabled; }
    bool isRedrawAllPending() const { return redrawAll; }
    int getQueuedCount() const { return queueCount; }
    int getQueuedSlot(int i) const;
    int getSlotCount() const { return slotCount; }
    int getSubFrameCount() const { return subFrameCount; }
    bool isZoomEnabled() const { return zoomEnabled; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    CBitmap* getMainBackground() const { return mainBackground.get(); }
    CBitmap* getSecondBackground() const { return secondBackground.get(); }
    CModulFrameVk* getMainEditFrame() const { return mainEditFrame.get(); }
    CModulFrameVk* getMainBackFrame() const { return mainBackFrame.get(); }
    const std::string& getPresetFolder() const { return presetFolder; }
    const StringList_c& getTuningTypes() const { return tuningTypes; }
    const StringList_c& getPresetTypes() const { return presetTypes; }
    CColor getDefaultTextColour() const { return textColour; }
    void setDefaultTextColour(CColor colour) { textColour = colour; }
    CColor getSecondColour() const { return secondColour; }
    void setSecondColour(CColor colour) { secondColour = colour; }
    CColor getThirdColour() const { return thirdColour; }

protected:
    struct Slot {
        CControlVk* control = nullptr; // primary control
        CMenuSimple* menu = nullptr;   // secondary control (kind 9)
        int kind = kKindPlain;
    };

    // Stores the control in the slot, gives it its reset value, refreshes the slot, adds it to the sub-frame.
    CControlVk* placeControl(CControlVk* control, int slot, int kind, CModulFrameVk* subFrame);
    CMenuWithSub* placeMenu(CMenuWithSub* menu, int slot, CModulFrameVk* subFrame);
    // The slot's control as a CControlVk (null when it is not one).
    CControlVk* slotControlOf(CControl* control) const;
    void setParaFromControl(CControlVk* control);
    void sendGroupDelta(CControlVk* control, int slot, float old);
    // Moves the requests other threads left into the queue (editor's thread only).
    void takeForeignRequests();
    bool onOwnThread() const;
    bool isAnyControlTracking() const;
    // Holds a listed sub-frame once, under the lowest id that lists it.
    void ownSubFrame(int id, CModulFrameVk* subFrame);
    void createFonts();
    void releaseFonts();
    void loadBackgrounds();
    // True when the backgrounds exist at zoom index `zoom`.
    bool hasBackgroundsAt(int zoom);
    void waitForRefresh();

    Synth* synth;
    std::unique_ptr<Edit[]> edits;
    std::unique_ptr<Slot[]> slots;
    std::unique_ptr<int[]> slotParameter;
    std::array<PageGroup_c, kMaxPageGroups> pageGroups;
    int pageGroupCount = 0;
    // Every listed sub-frame by id, the main frames and repeats included.
    std::array<CModulFrameVk*, kMaxSubFrames> subFrames{};
    // The editor's reference on each listed sub-frame other than the main
    // frames, under the lowest id that lists it: closing releases them in id order.
    std::array<Held<CModulFrameVk>, kMaxSubFrames> ownedSubFrames;
    std::array<int, kRedrawQueueSize> redrawQueue{};
    int queueCount = 0;
    std::array<Held<CFontDesc>, kFontCount> fonts;
    std::array<CControlVk*, kNoteDisplays> noteDisplays{};
    std::array<NoteC_c, kNoteDisplays> shownNotes{};

    Held<CModulFrameVk> mainEditFrame;
    Held<CModulFrameVk> mainBackFrame;
    Held<CBitmap> mainBackground;
    Held<CBitmap> secondBackground;
    int backgroundId;
    int secondBackgroundId;
    int width = 0;
    int height = 0;
    CColor textColour = {255, 255, 255, 255};
    CColor secondColour = {255, 255, 255, 255};
    CColor thirdColour = {0, 0, 0, 255};

    bool openFlag = false;
    bool refreshEnabled = false;
    bool updating = false;
    bool redrawAll = false;
    int slotCount;
    int subFrameCount;
    int zoomIndex = 0;
    bool zoomEnabled;
    bool counted = false; // this editor is in sEditorCount

    std::string presetFolder;
    StringList_c tuningTypes;
    StringList_c presetTypes;

    // Requests from threads other than the editor's, taken at the next idle.
    std::uintptr_t ownerThread = 0; // currentThreadId() of the editor's thread
    static constexpr int kRequestWords = kMaxSlots / 32;
    std::array<std::atomic<std::uint32_t>, kRequestWords> pendingSlots{};
    std::atomic<bool> pendingAll{false};
    std::atomic<bool> pendingPages{false};
    std::atomic<bool> pendingFlip{false};
    std::atomic<bool> pendingEndTracking{false};
    std::atomic<int> pendingZoom{-1};
    std::array<std::atomic<std::uint32_t>, kNoteDisplays> pendingNotes{};
};
