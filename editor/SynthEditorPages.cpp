// SynthEditor_c: sub-frames and page groups. A page group shows, inside its
// container sub-frame, the page sub-frame that its selector parameter's
// value picks; updatePages repeats its passes until no page moves (a page
// may be the page of several groups, like a panel that follows the pages).
#include "editor/SynthEditor.h"

#include "plugin/synth/Synth.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"

#include <algorithm>

namespace {

bool isSubFrameId(int id)
{
    // Id 0 is refused by addSubFrame and storeSubFrame, although getSubFrame still reads index 0.
    return id >= 1 && id < SynthEditor_c::kMaxSubFrames;
}

} // namespace

CModulFrameVk* SynthEditor_c::addSubFrame(int id, int x, int y, CBitmap* bitmap, const char* name)
{
    // Returns null for an id outside 1..kMaxSubFrames-1, a negative position, a missing or empty
    // bitmap, or an id already taken, so an existing sub-frame is never replaced. The position is
    // scaled, while the size is the bitmap's.
    if (!isSubFrameId(id) || x < 0 || y < 0 || !bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0 ||
        subFrames[static_cast<size_t>(id)])
        return nullptr;
    Held<CModulFrameVk>& owned = ownedSubFrames[static_cast<size_t>(id)];
    // ownedSubFrames holds ownership, while subFrames holds the plain pointer used for every
    // lookup.
    owned = Held<CModulFrameVk>::adopt(
        new CModulFrameVk(scale(x), scale(y), bitmap->getWidth(), bitmap->getHeight(), frame, bitmap, name));
    subFrames[static_cast<size_t>(id)] = owned.get();
    return owned.get();
}

CModulFrameVk* SynthEditor_c::getSubFrame(int id) const
{
    return id >= 0 && id < kMaxSubFrames ? subFrames[static_cast<size_t>(id)] : nullptr;
}

bool SynthEditor_c::storeSubFrame(int id, CModulFrameVk* sub)
{
    if (!isSubFrameId(id) || !sub || subFrames[static_cast<size_t>(id)])
        return false;
    subFrames[static_cast<size_t>(id)] = sub;
    // mainEditFrame and mainBackFrame are held by their own members, so only other sub-frames are
    // taken into ownedSubFrames.
    if (sub != mainEditFrame.get() && sub != mainBackFrame.get())
        ownSubFrame(id, sub);
    return true;
}

void SynthEditor_c::ownSubFrame(int id, CModulFrameVk* sub)
{
    // If another id already owns this frame, ownership moves here only from a higher index; a
    // lower-indexed owner keeps it. A frame owned nowhere is adopted here, so no frame is adopted
    // twice.
    for (size_t owner = 0; owner < ownedSubFrames.size(); ++owner) {
        if (ownedSubFrames[owner].get() != sub)
            continue;
        if (owner > static_cast<size_t>(id))
            ownedSubFrames[static_cast<size_t>(id)] = std::move(ownedSubFrames[owner]);
        return;
    }
    ownedSubFrames[static_cast<size_t>(id)] = Held<CModulFrameVk>::adopt(sub);
}

int SynthEditor_c::addPageGroup(const PageGroup_c::Values& values)
{
    // Returns 0 on success, and the full count kMaxPageGroups when no group can be added.
    if (pageGroupCount >= kMaxPageGroups)
        return pageGroupCount;
    pageGroups[static_cast<size_t>(pageGroupCount)].set(values);
    ++pageGroupCount;
    return 0;
}

int SynthEditor_c::addPageGroup(int selector, int container, std::initializer_list<int> pages)
{
    PageGroup_c::Values values;
    // Unused page entries stay -1, which showPage reads as the end of the list; pages beyond kSize
    // are dropped.
    values.fill(-1);
    values[PageGroup_c::kSelector] = selector;
    values[PageGroup_c::kContainer] = container;
    int i = PageGroup_c::kFirstPage;
    for (int page : pages) {
        if (i >= PageGroup_c::kSize)
            break;
        values[static_cast<size_t>(i++)] = page;
    }
    return addPageGroup(values);
}

const PageGroup_c& SynthEditor_c::getPageGroup(int i) const
{
    // An out-of-range index is clamped to the first or last group rather than rejected.
    return pageGroups[static_cast<size_t>(std::clamp(i, 0, kMaxPageGroups - 1))];
}

void SynthEditor_c::showPage(CViewContainer* container, const int* pages, int value, bool& moved)
{
    if (!container || !pages || pages[0] < 0)
        return;
    int count = 0;
    // Pages are counted up to the first -1 or kMaxPages, and the value is clamped to that count;
    // for example, with 3 pages a value of 5 picks pages[2].
    while (count < PageGroup_c::kMaxPages && pages[count] >= 0)
        ++count;
    value = std::clamp(value, 0, count - 1);
    CModulFrameVk* page = getSubFrame(pages[value]);

    bool wasShown = false;
    // A page that is already shown is taken out and re-added below. Otherwise the first other
    // listed page found in the container is removed, which counts as a move.
    if (page && container->isChild(page)) {
        container->removeView(page, false);
        wasShown = true;
    } else {
        for (int i = 0; i < count; ++i) {
            CModulFrameVk* other = getSubFrame(pages[i]);
            if (other && other != page && container->isChild(other)) {
                container->removeView(other, false);
                moved = true;
                break;
            }
        }
    }

    auto* sub = container->isTypeOf("CModulFrameVk") ? static_cast<CModulFrameVk*>(container) : nullptr;
    const bool attached = container == frame || (sub && frame && sub->isAttachedTo(frame));
    // Nothing is added to a container that is neither the frame nor attached to it; having just
    // removed the shown page still counts as a move.
    if (!attached) {
        if (wasShown)
            moved = true;
        return;
    }
    if (!page)
        return;
    // A page has one container at a time: wherever else it is listed, it leaves.
    for (CModulFrameVk* holder : subFrames) {
        if (holder && holder != container && holder != page && holder->isChild(page))
            holder->removeView(page, false);
    }
    container->addView(page);
    // Re-adding the page that was already shown is not a move, which lets the passes in
    // updatePages settle.
    if (!wasShown)
        moved = true;
    page->setDirty();
}

void SynthEditor_c::updatePages(int key)
{
    if (!openFlag || !synth)
        return;
    const auto groupsEnd = pageGroups.begin() + pageGroupCount;
    // Key -1 means every group; any other key proceeds only when it is some group's selector slot.
    const bool relevant = key == -1 || std::any_of(pageGroups.begin(), groupsEnd,
                                                   [key](const PageGroup_c& g) { return g.getSelector() == key; });
    if (!relevant)
        return;
    // Each pass settles at least one group when the groups agree; groups
    // that fight over one sub-frame stop after this many passes.
    const int maxPasses = pageGroupCount + 1;
    bool anyMoved = false;
    for (int pass = 0; pass < maxPasses; ++pass) {
        bool moved = false;
        for (auto g = pageGroups.begin(); g != groupsEnd; ++g) {
            const int selector = g->getSelector();
            // The selector is a slot, and its parameter's value minus its minimum is the page
            // index; for example, value 5 with minimum 3 picks the third page. Slot 0 and slots
            // outside slotCount are skipped.
            if (selector <= 0 || selector >= slotCount)
                continue;
            const int para = slotParameter[selector];
            const int value = synth->getParaValue(para) - synth->getParaMin(para);
            showPage(getSubFrame(g->getContainer()), g->getPages(), value, moved);
        }
        if (!moved)
            break;
        anyMoved = true;
        // Called once for each pass that moved a page.
        pagesChanged();
    }
    if (synth->getHostKind() == 6)
        redrawAll = anyMoved;
}

void SynthEditor_c::showSubFrame(int containerId, int id)
{
    CModulFrameVk* container = getSubFrame(containerId);
    CModulFrameVk* sub = getSubFrame(id);
    if (!container || !sub || container == sub)
        return;
    // The sub-frame is taken out of the container and, only if the container is attached, re-added
    // after leaving any other sub-frame that held it.
    if (container->isChild(sub))
        container->removeView(sub, false);
    if (frame && container->isAttachedTo(frame)) {
        for (CModulFrameVk* holder : subFrames) {
            if (holder && holder != container && holder != sub && holder->isChild(sub))
                holder->removeView(sub, false);
        }
        container->addView(sub);
        sub->setDirty();
    }
}

void SynthEditor_c::removeSubFrameFrom(CViewContainer* container, int id)
{
    CModulFrameVk* sub = getSubFrame(id);
    if (container && sub && container->isChild(sub))
        container->removeView(sub, false);
}

void SynthEditor_c::removeSubFrameFromId(int containerId, int id)
{
    removeSubFrameFrom(getSubFrame(containerId), id);
}

void SynthEditor_c::detachSubFrames()
{
    // Every ordered pair of sub-frames in 1..subFrameCount-1 is checked. Before an inner sub-frame
    // leaves its outer one, its own nested sub-frames are taken out of it, depth first.
    for (int i = 1; i < subFrameCount; ++i) {
        for (int j = 1; j < subFrameCount; ++j) {
            CModulFrameVk* outer = subFrames[static_cast<size_t>(i)];
            CModulFrameVk* inner = subFrames[static_cast<size_t>(j)];
            if (i != j && outer && inner && outer != inner && outer->isChild(inner)) {
                hideNested(j, subFrameCount);
                outer->removeView(inner, false);
            }
        }
    }
    if (!mainEditFrame)
        return;
    // Finally, sub-frames still directly inside mainEditFrame are removed from it.
    for (CModulFrameVk* sub : subFrames) {
        if (sub && sub != mainEditFrame.get() && mainEditFrame->isChild(sub))
            mainEditFrame->removeView(sub, false);
    }
}

void SynthEditor_c::hideNested(int id, int count)
{
    // A view has one parent, so the nesting is a tree; the depth bound only
    // guards against a sub-frame listed in two containers.
    struct Walker {
        SynthEditor_c& editor;
        int count;
        void hide(int id, int depth)
        {
            CModulFrameVk* outer = editor.getSubFrame(id);
            if (!outer || depth > count)
                return;
            for (int i = 1; i < count; ++i) {
                CModulFrameVk* inner = editor.getSubFrame(i);
                if (i != id && inner && inner != outer && outer->isChild(inner)) {
                    hide(i, depth + 1);
                    outer->removeView(inner, false);
                }
            }
        }
    };
    // The count is clamped to 0..kMaxSubFrames so every getSubFrame index in the walk stays in
    // range.
    Walker{*this, std::clamp(count, 0, kMaxSubFrames)}.hide(id, 0);
}
