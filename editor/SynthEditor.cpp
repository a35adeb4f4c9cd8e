// SynthEditor_c: construction, the process-wide bitmap cache, opening and
// closing the frame, zoom, size and the frame flip.
#include "editor/SynthEditor.h"

#include "editor/ValueDialog.h"
#include "editor/menus/CMenuSimple.h"
#include "foundation/CurrentThread.h"
#include "foundation/ProcessObjects.h"
#include "foundation/SystemTime.h"
#include "plugin/synth/Synth.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"

#include <algorithm>
#include <cmath>

namespace {

// Bitmaps by resource id, shared by every editor of the process; guarded by sSharedLock.
std::array<CBitmap*, SynthEditor_c::kBitmapCacheSize> sBitmapCache{};
// Counts the editors built while sSharedLock existed. The first of them clears the cache, and the
// destructor of the last one unloads it.
std::atomic<int> sEditorCount{0};

struct ZoomFactor {
    int numerator;
    int denominator;
};
// Zoom index 0, 1 and 2 scale by 1, 1.5 and 2. At index 1, scale(15) gives 15 * 3 / 2 = 22,
// truncated.
constexpr ZoomFactor kZoomFactors[] = {{1, 1}, {3, 2}, {2, 1}};
static_assert(std::size(kZoomFactors) == SynthEditor_c::kMaxZoom + 1, "one factor per zoom index");

constexpr int kSmallestFont = 4;
// getFont multiplies a requested size by this factor. Fonts below size 4 are never created.
constexpr float kFontSizeFactor = 0.8f;

// Holds sSharedLock for a scope: up to four waits of 5000 ms, then gives up
// (the cache is then left alone).
class SharedCacheLock {
public:
    // The lock is tried up to kLockAttempts times. If the lock is missing or no attempt succeeds,
    // the reason is logged and `held` stays null, so callers must check isHeld before they touch
    // the cache.
    SharedCacheLock()
    {
        Lock_c* lock = sSharedLock.get();
        for (int i = 0; lock != nullptr && held == nullptr && i < SynthEditor_c::kLockAttempts; ++i) {
            if (lock->lock())
                held = lock;
        }
        if (held == nullptr)
            gloLog().log("SynthEditor_c", lock ? "sSharedLock timeout" : "sSharedLock missing");
    }
    // The lock is released only if it was taken.
    ~SharedCacheLock()
    {
        if (held)
            held->unlock();
    }
    // Copying is deleted, so each lock taken is released exactly once.
    SharedCacheLock(const SharedCacheLock&) = delete;
    SharedCacheLock& operator=(const SharedCacheLock&) = delete;
    bool isHeld() const { return held != nullptr; }

private:
    Lock_c* held = nullptr;
};

// Each cached bitmap is forgotten and its entry nulled. Callers hold the shared lock while this
// runs.
void releaseCache()
{
    for (CBitmap*& bitmap : sBitmapCache) {
        if (bitmap)
            bitmap->forget();
        bitmap = nullptr;
    }
}

} // namespace

// The arrays always have kMaxSlots entries, whatever `slots` is. slotCount is clamped to 1 through
// kMaxSlots, so Morva's 138 stays 138 and 0 becomes 1.
SynthEditor_c::SynthEditor_c(Synth* synth, int slots, int subFrames, int backgroundId, int secondBackgroundId,
                             bool zoomEnabled)
    : AEffGUIEditor(synth), synth(synth), edits(new Edit[kMaxSlots]), slots(new Slot[kMaxSlots]),
      slotParameter(new int[kMaxSlots]), backgroundId(backgroundId), secondBackgroundId(secondBackgroundId),
      slotCount(std::clamp(slots, 1, kMaxSlots)), subFrameCount(std::clamp(subFrames, 1, kMaxSubFrames)),
      zoomEnabled(zoomEnabled), ownerThread(currentThreadId())
{
    tuningTypes.setText("*.tun");
    presetTypes.setText("*.fxp");
    // Slot i drives host parameter i until setSlotParameter maps it elsewhere.
    for (int i = 0; i < kMaxSlots; ++i)
        slotParameter[i] = i;
    if (synth)
        synth->setEditorLink(this);
    // With no shared lock the editor is never counted, so its destructor neither decrements the
    // count nor unloads. Refresh also stays off, and no fonts are made.
    if (!sSharedLock.get()) {
        gloLog().log("SynthEditor_c", "sSharedLock missing");
        return;
    }
    counted = true;
    // fetch_add returns the count before the add, so 0 means this is the first editor alive.
    if (sEditorCount.fetch_add(1) == 0) {
        SharedCacheLock lock;
        if (lock.isHeld())
            releaseCache(); // anything a failed unload left behind
    }
    loadBackgrounds();
    // Missing artwork leaves refresh off, and buildFrame later fails because mainBackground is
    // null.
    if (!mainBackground || (secondBackgroundId >= 0 && !secondBackground))
        return;
    refreshEnabled = true;
    if (synth)
        presetFolder = (synth->getDataFolder() + Path_c("Presets")).getText();
    createFonts();
    reInit();
}

// Order matters here. A running refresh is waited out before the frame is torn down. The synth is
// unlinked only if it still points at this editor. The bitmaps are unloaded only by the last
// counted editor.
SynthEditor_c::~SynthEditor_c()
{
    waitForRefresh();
    if (frame)
        closeFrame(true);
    if (synth && synth->getEditorLink() == this)
        synth->setEditorLink(nullptr);
    if (counted && sEditorCount.fetch_sub(1) == 1)
        unloadBitmaps();
    mainBackground.reset();
    secondBackground.reset();
    releaseFonts();
    // The slot table only refers to controls: the view tree released them.
}

// ---- Bitmaps ----

CBitmap* SynthEditor_c::loadBitmap(int id)
{
    return loadBitmapAt(id, zoomIndex);
}

CBitmap* SynthEditor_c::loadBitmapAt(int id, int zoom)
{
    // A zoomed bitmap has the id plus kZoomIdStep times the zoom, so id 5 at zoom 2 is 5 + 2 *
    // kZoomIdStep.
    if (zoomEnabled)
        id += kZoomIdStep * std::clamp(zoom, 0, kMaxZoom);
    // An id pushed past the cache by the zoom shift also returns null.
    if (id < 0 || id >= kBitmapCacheSize || !sSharedLock.get())
        return nullptr;
    SharedCacheLock lock;
    if (!lock.isHeld())
        return nullptr;
    CBitmap*& entry = sBitmapCache[static_cast<size_t>(id)];
    // The first request loads the resource. If that load fails, the bitmap is forgotten and the
    // entry stays null, so the next request tries again.
    if (!entry) {
        auto* bitmap = new CBitmap(CResourceDescription(id));
        if (bitmap->isLoaded())
            entry = bitmap;
        else
            bitmap->forget();
    }
    return entry;
}

// Only looks at the cache: it never loads, and it does not shift the id for zoom.
CBitmap* SynthEditor_c::getCachedBitmap(int id)
{
    if (id < 0 || id >= kBitmapCacheSize)
        return nullptr;
    SharedCacheLock lock;
    return lock.isHeld() ? sBitmapCache[static_cast<size_t>(id)] : nullptr;
}

int SynthEditor_c::getEditorCount()
{
    return sEditorCount.load();
}

void SynthEditor_c::unloadBitmaps()
{
    if (!sSharedLock.get())
        return;
    SharedCacheLock lock;
    if (lock.isHeld())
        releaseCache();
}

// Without a main background, width, height and rect keep their previous values.
void SynthEditor_c::loadBackgrounds()
{
    mainBackground = Held<CBitmap>::share(loadBitmap(backgroundId));
    secondBackground = Held<CBitmap>::share(secondBackgroundId >= 0 ? loadBitmap(secondBackgroundId) : nullptr);
    if (!mainBackground)
        return;
    width = mainBackground->getWidth();
    height = mainBackground->getHeight();
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<vst::VstInt16>(height);
    rect.right = static_cast<vst::VstInt16>(width);
}

// ---- Fonts, zoom and geometry ----

void SynthEditor_c::createFonts()
{
    // Font i has size max(4, i), so indexes 0 to 4 all hold size 4.
    for (int i = 0; i < kFontCount; ++i) {
        Held<CFontDesc>& font = fonts[static_cast<size_t>(i)];
        if (!font)
            font = Held<CFontDesc>::adopt(new CFontDesc("Arial", std::max(kSmallestFont, i), 0));
    }
}

void SynthEditor_c::releaseFonts()
{
    for (Held<CFontDesc>& font : fonts)
        font.reset();
}

// The size is first multiplied by 0.8. Scaled sizes below 5 use font 4, sizes above the last index
// use the last font, and others are truncated: size 14 gives 11.2, so font 11. A missing font
// falls back to kNormalFont.
CFontRef SynthEditor_c::getFont(float size)
{
    const float scaled = size * kFontSizeFactor;
    int index = kSmallestFont;
    if (scaled > kFontCount - 1)
        index = kFontCount - 1;
    else if (scaled >= kSmallestFont + 1)
        index = static_cast<int>(scaled);
    CFontRef font = fonts[static_cast<size_t>(index)].get();
    return font ? font : kNormalFont;
}

int SynthEditor_c::scale(int coordinate)
{
    if (!zoomEnabled)
        return coordinate;
    // scale also clamps the stored zoomIndex itself, so a later getZoom returns a valid index.
    zoomIndex = std::clamp(zoomIndex, 0, kMaxZoom);
    const ZoomFactor& factor = kZoomFactors[zoomIndex];
    return coordinate * factor.numerator / factor.denominator;
}

CRect SynthEditor_c::scaleRect(const CRect& r)
{
    CRect scaled(scale(r.left), scale(r.top), scale(r.right), scale(r.bottom));
    // At zoom 1, (420, 61, 486, 75) becomes (630, 91, 729, 112).
    return scaled.normalize();
}

int SynthEditor_c::getZoom() const
{
    return zoomIndex;
}

// This loads, and so caches, the backgrounds for that zoom as a side effect.
bool SynthEditor_c::hasBackgroundsAt(int zoom)
{
    return loadBitmapAt(backgroundId, zoom) != nullptr &&
           (secondBackgroundId < 0 || loadBitmapAt(secondBackgroundId, zoom) != nullptr);
}

// setZoom does nothing unless the frame is open. openFlag is set by the product's buildFrame, not
// by this class.
void SynthEditor_c::setZoom(int zoom)
{
    if (!openFlag || !frame)
        return;
    zoom = std::clamp(zoom, 0, kMaxZoom);
    if (!hasBackgroundsAt(zoom)) {
        // Closing the frame now would leave the host an empty window.
        gloLog().log("SynthEditor_c::setZoom", "no artwork at this zoom; the editor keeps its size");
        return;
    }
    refreshEnabled = false;
    // closeFrame(false) empties the CFrame but keeps it, and buildFrame(nullptr, false) then
    // reuses it. The host window and systemWindow stay as they were.
    closeFrame(false);
    zoomIndex = zoom;
    loadBackgrounds();
    if (!mainBackground)
        return;
    resize(mainBackground->getWidth(), mainBackground->getHeight());
    // loadBitmaps is virtual, so the product's whole bitmap set is loaded for the new zoom before
    // its panels are built.
    loadBitmaps();
    buildFrame(nullptr, false);
    refreshEnabled = true;
    if (frame)
        frame->setDirty();
}

// The frame's size, view size and mouse area all follow, as does the rect reported to the host.
void SynthEditor_c::resize(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    if (frame) {
        frame->setSize(newWidth, newHeight);
        frame->setViewSize(CRect(0, 0, newWidth, newHeight));
        frame->setMouseableArea(CRect(0, 0, newWidth, newHeight));
    }
    rect.bottom = static_cast<vst::VstInt16>(newHeight);
    rect.right = static_cast<vst::VstInt16>(newWidth);
}

// ---- Opening and closing ----

bool SynthEditor_c::open(void* ptr)
{
    ownerThread = currentThreadId();
    if (frame)
        closeFrame(true);
    AEffGUIEditor::open(ptr);
    // Requests that piled up while the editor was closed are dropped.
    takeForeignRequests(); // what piled up while closed is dropped
    queueCount = 0;
    redrawAll = false;
    if (!buildFrame(ptr, true)) {
        // The host gets no editor: nothing of a half-built frame stays in its window.
        if (frame)
            closeFrame(true);
        return false;
    }
    // The saved resolution is applied only after a successful build, because setZoom needs an open
    // frame.
    if (synth) {
        const int setting = synth->getSysGlo().getValue(0, SysGlo_c::kGuiResolution);
        if (setting != zoomIndex)
            setZoom(setting);
    }
    return true;
}

void SynthEditor_c::close()
{
    if (frame)
        closeFrame(true);
    AEffGUIEditor::close();
}

bool SynthEditor_c::buildFrame(void* parent, bool createFrame)
{
    // A synth that is still loading gets no frame; open then returns false to the host.
    if (!synth || synth->isLoading() || !mainBackground)
        return false;
    Synth::BusyScope busy(*synth);
    // A null parent, as setZoom passes, keeps the window that was stored before.
    if (parent)
        systemWindow = parent;
    width = mainBackground->getWidth();
    height = mainBackground->getHeight();
    if (createFrame && !frame)
        frame = new CFrame(CRect(0, 0, width, height), parent, this);
    if (!frame)
        return false;
    // The main edit frame is made once per build. The back frame is made but not added to the
    // frame: flipFrame swaps it in.
    if (!mainEditFrame) {
        mainEditFrame =
            Held<CModulFrameVk>::adopt(new CModulFrameVk(0, 0, mainBackground->getWidth(), mainBackground->getHeight(),
                                                         frame, mainBackground.get(), kMainEditFrameName));
    }
    if (secondBackground && !mainBackFrame) {
        mainBackFrame = Held<CModulFrameVk>::adopt(new CModulFrameVk(0, 0, secondBackground->getWidth(),
                                                                     secondBackground->getHeight(), frame,
                                                                     secondBackground.get(), kMainBackFrameName));
    }
    if (!frame->isChild(mainEditFrame.get()))
        frame->addView(mainEditFrame.get());
    return true;
}

void SynthEditor_c::waitForRefresh()
{
    // Polls `updating` at most kCloseWaits times, kCloseWaitMs apart, then goes on whether or not
    // the refresh has ended.
    for (int i = 0; updating && i < kCloseWaits; ++i)
        sleepMs(kCloseWaitMs);
}

void SynthEditor_c::closeFrame(bool destroyFrame)
{
    if (!frame)
        return;
    // Presses in progress end first, so that every host begin-edit gets its end.
    endAllTracking();
    openFlag = false;
    waitForRefresh();
    detachSubFrames();
    // Every sub-frame out of every container, so that releasing one releases only its own views.
    for (CModulFrameVk* sub : subFrames) {
        if (!sub)
            continue;
        for (CViewContainer* holder :
             {static_cast<CViewContainer*>(frame), static_cast<CViewContainer*>(mainEditFrame.get()),
              static_cast<CViewContainer*>(mainBackFrame.get())})
            if (holder && holder != sub && holder->isChild(sub))
                holder->removeView(sub, false);
        for (CModulFrameVk* other : subFrames)
            if (other && other != sub && other->isChild(sub))
                other->removeView(sub, false);
    }
    // The sub-frames the editor holds, in id order, then the main frames.
    for (Held<CModulFrameVk>& owned : ownedSubFrames) {
        CModulFrameVk* sub = owned.release(); // releaseView gives the reference back
        releaseView(sub);
    }
    for (Held<CModulFrameVk>* main : {&mainEditFrame, &mainBackFrame}) {
        if (!*main)
            continue;
        (*main)->removeAll(true);
        if (frame->isChild(main->get()))
            frame->removeView(main->get(), false);
        main->reset();
    }
    // When the CFrame is kept, only its views go, so setZoom can rebuild inside the same host
    // window.
    if (destroyFrame) {
        frame->forget();
        frame = nullptr;
    } else {
        frame->removeAll(true);
    }
    // The page groups are cleared because PageGroup_c::set takes values only while a group is
    // unset; without this, a rebuild could not declare them again.
    for (PageGroup_c& group : pageGroups)
        group.clear();
    pageGroupCount = 0;
    reInit();
}

// Resets the flags, every slot entry and the identity slot-to-parameter map. The sub-frame and
// note display pointers are nulled, not released, because the view tree owns those views.
void SynthEditor_c::reInit()
{
    openFlag = false;
    pageGroupCount = 0;
    updating = false;
    redrawAll = false;
    queueCount = 0;
    for (int i = 0; i < kMaxSlots; ++i) {
        slots[i] = Slot();
        slotParameter[i] = i;
    }
    for (int i = 0; i < slotCount; ++i)
        edits[i].forgetControls();
    subFrames.fill(nullptr);
    noteDisplays.fill(nullptr);
}

// Takes the pointer by reference and nulls it, so the caller's copy cannot be used after the
// release.
void SynthEditor_c::releaseView(CModulFrameVk*& view)
{
    if (!view)
        return;
    CView* parent = view->getParentView();
    if (parent && parent->isTypeOf("CViewContainer"))
        static_cast<CViewContainer*>(parent)->removeView(view, false);
    view->removeAll(true);
    view->forget();
    view = nullptr;
}

void SynthEditor_c::flipFrame()
{
    if (!frame || !mainEditFrame || !mainBackFrame || !mainBackground || !secondBackground)
        return;
    // Whichever main frame is now a child of the frame is removed and the other one added. The
    // frame is resized only when the new background's height differs.
    CModulFrameVk* shown = mainEditFrame.get();
    CBitmap* background = mainBackground.get();
    if (frame->isChild(mainEditFrame.get())) {
        frame->removeView(mainEditFrame.get(), false);
        shown = mainBackFrame.get();
        background = secondBackground.get();
    } else {
        frame->removeView(mainBackFrame.get(), false);
    }
    if (background->getHeight() != height)
        resize(background->getWidth(), background->getHeight());
    frame->addView(shown);
    frame->setDirty();
    markAllDirty();
}

float SynthEditor_c::showValueDialog(float value, bool semitones)
{
    return valuedialog::run(value, semitones);
}

// ---- Slot settings ----

int SynthEditor_c::clampSlot(int slot) const
{
    // Setters and the parameter lookup clamp an out-of-range slot to the nearest end: -5 becomes
    // 0, and 200 becomes 137 for Morva's 138 slots. The getters below return null or kKindPlain
    // instead.
    return std::clamp(slot, 0, slotCount - 1);
}

void SynthEditor_c::setSlotFont(int slot, CFontRef font)
{
    const Slot& s = slots[clampSlot(slot)];
    // Menus are reached through `menu`. Kinds from kKindVarDisplay through kKindModDepth are
    // reached through `control`, so this depends on the order of the kind values. Other kinds are
    // ignored.
    if (s.kind == kKindMenu && s.menu)
        s.menu->setFont(font);
    else if (s.kind >= kKindVarDisplay && s.kind <= kKindModDepth && s.control)
        s.control->setFont(font);
}

void SynthEditor_c::setSlotHoriAlign(int slot, CHoriTxtAlign align)
{
    // Any value outside left to right alignment is ignored.
    if (align < kLeftText || align > kRightText)
        return;
    const Slot& s = slots[clampSlot(slot)];
    if (s.kind == kKindMenu && s.menu)
        s.menu->setHoriAlign(align);
    else if (s.kind >= kKindVarDisplay && s.kind <= kKindModDepth && s.control)
        s.control->setHoriAlign(align);
}

void SynthEditor_c::setSlotMouseEnabled(int slot, bool on)
{
    const Slot& s = slots[clampSlot(slot)];
    if (s.control)
        s.control->setMouseEnabled(on);
    if (s.menu)
        s.menu->setMouseEnabled(on);
}

CControlVk* SynthEditor_c::getSlotControl(int slot) const
{
    return slot >= 0 && slot < slotCount ? slots[slot].control : nullptr;
}

CMenuSimple* SynthEditor_c::getSlotMenu(int slot) const
{
    return slot >= 0 && slot < slotCount ? slots[slot].menu : nullptr;
}

int SynthEditor_c::getSlotKind(int slot) const
{
    return slot >= 0 && slot < slotCount ? slots[slot].kind : kKindPlain;
}

void SynthEditor_c::setSlotParameter(int slot, int hostIndex)
{
    // A negative host index, or a slot outside 0 to slotCount - 1, leaves the mapping unchanged.
    if (slot >= 0 && slot < slotCount && hostIndex >= 0)
        slotParameter[slot] = hostIndex;
}

int SynthEditor_c::getSlotParameter(int slot) const
{
    return slotParameter[clampSlot(slot)];
}

Edit& SynthEditor_c::getEdit(int slot)
{
    return edits[clampSlot(slot)];
}

void SynthEditor_c::setNoteDisplay(int i, CControlVk* display)
{
    // Indexes outside 0 to kNoteDisplays - 1 are ignored.
    if (i >= 0 && i < kNoteDisplays)
        noteDisplays[static_cast<size_t>(i)] = display;
}
