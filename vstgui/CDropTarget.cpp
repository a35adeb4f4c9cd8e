/*
 * Receives OLE drag-and-drop callbacks for a frame window and passes them on as onDragEnter,
 * onDragMove, onDragLeave and onDrop. DragEnter wraps the source's data object in a
 * WinDragContainer kept in one module-wide slot. DragOver and Drop reuse that container, and
 * DragLeave or Drop release it, so one drag is tracked at a time across all drop targets. The
 * container reads either a single text or the list of dropped file paths, resolving shortcut files
 * in place. It converts each item to a newly allocated UTF-8 string that the next read frees.
 */
#include "vstgui/CDropTarget.h"

#include "vstgui/CFrame.h"

#include <cstring>
#include <cwchar>

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

constexpr size_t kPathChars = 4096;
constexpr int kShortcutPathChars = 2048;
// SLR_NO_UI | SLR_ANY_MATCH, with a time-out of 500 ms in the high word.
constexpr DWORD kResolveFlags = DWORD(SLR_NO_UI) | DWORD(SLR_ANY_MATCH) | (500u << 16);

// Shared by every CDropTarget in the module; replaced on DragEnter and released through
// forgetCurrentDrag.
WinDragContainer* gCurrentDrag = nullptr;
int32_t gDropTargets = 0;

FORMATETC formatOf(CLIPFORMAT format)
{
    // lindex -1 asks for the whole data, and TYMED_HGLOBAL asks for it in global memory.
    return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

FORMATETC gTextFormat = formatOf(CF_UNICODETEXT);
FORMATETC gFileFormat = formatOf(CF_HDROP);

bool endsWithShortcutExtension(const wchar_t* path)
{
    const wchar_t* name = path;
    // Only the last path component is checked, so a dot in a folder name does not count: for
    // "C:\a.lnk\file" the name is "file" and the result is false, while "x.tar.LNK" matches
    // case-insensitively.
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            name = p + 1;
    const wchar_t* dot = std::wcsrchr(name, L'.');
    return dot && _wcsicmp(dot, L".lnk") == 0;
}

void forgetCurrentDrag()
{
    if (gCurrentDrag)
        gCurrentDrag->forget();
    gCurrentDrag = nullptr;
}

} // namespace

// ---- WinDragContainer

WinDragContainer::WinDragContainer(IDataObject* platformDrag) : platformDrag(platformDrag)
{
    if (!platformDrag)
        return;
    // The reference keeps the data object alive after the OLE call returns; the destructor
    // releases it.
    platformDrag->AddRef();
    // Text wins over files: a data object offering text counts as one item even if it also carries
    // files.
    if (hasText()) {
        nbItems = 1;
        return;
    }
    STGMEDIUM medium = {};
    if (platformDrag->GetData(&gFileFormat, &medium) == S_OK) {
        // Asking for index 0xFFFFFFFF returns the number of files; if the files cannot be read,
        // nbItems stays 0.
        nbItems = static_cast<long>(DragQueryFileW(static_cast<HDROP>(medium.hGlobal), 0xFFFFFFFF, nullptr, 0));
        ReleaseStgMedium(&medium);
    }
}

WinDragContainer::~WinDragContainer()
{
    delete[] lastItem;
    if (platformDrag)
        platformDrag->Release();
}

bool WinDragContainer::hasText() const
{
    return platformDrag->QueryGetData(&gTextFormat) == S_OK;
}

long WinDragContainer::getType(long index) const
{
    // The index is not used: every item gets the type of the whole drag.
    if (!platformDrag)
        return kError;
    return hasText() ? kText : kFile;
}

void* WinDragContainer::first(long& size, long& type)
{
    iterator = 0;
    return next(size, type);
}

void* WinDragContainer::next(long& size, long& type)
{
    if (!platformDrag) {
        type = kError;
        return nullptr;
    }
    // The previous item is freed here, which is why a returned pointer lasts only until the next
    // call; kUnknown is what the caller sees when the items run out or reading fails.
    delete[] lastItem;
    lastItem = nullptr;
    size = 0;
    type = kUnknown;
    if (hasText())
        return nextText(size, type);
    return nextFile(size, type);
}

void* WinDragContainer::nextFile(long& size, long& type)
{
    if (iterator >= nbItems)
        return nullptr;
    STGMEDIUM medium = {};
    // The file list is fetched again for each item rather than kept between calls.
    if (platformDrag->GetData(&gFileFormat, &medium) != S_OK)
        return nullptr;
    wchar_t path[kPathChars];
    // The iterator advances before the length is checked, so an unreadable entry is passed over on
    // the following call.
    const UINT length = DragQueryFileW(static_cast<HDROP>(medium.hGlobal), static_cast<UINT>(iterator++), path,
                                       static_cast<UINT>(kPathChars));
    ReleaseStgMedium(&medium);
    if (length == 0)
        return nullptr;
    resolveShortcut(path, kPathChars);
    keepItem(path, std::wcslen(path));
    if (!lastItem)
        return nullptr;
    // size counts UTF-8 bytes, not characters.
    size = static_cast<long>(std::strlen(lastItem));
    type = kFile;
    return lastItem;
}

void* WinDragContainer::nextText(long& size, long& type)
{
    // Text is a single item: the first call returns it, and any later call before first returns
    // null.
    if (iterator != 0)
        return nullptr;
    ++iterator;
    STGMEDIUM medium = {};
    if (platformDrag->GetData(&gTextFormat, &medium) != S_OK)
        return nullptr;
    const auto* text = static_cast<const wchar_t*>(GlobalLock(medium.hGlobal));
    // GlobalSize is in bytes, so a block of 10 bytes bounds the text below at 5 UTF-16 units.
    const SIZE_T bytes = GlobalSize(medium.hGlobal);
    if (text && bytes > 0) {
        // The data need not be terminated: never read past its size.
        keepItem(text, wcsnlen(text, bytes / sizeof(wchar_t)));
        if (lastItem) {
            size = static_cast<long>(std::strlen(lastItem));
            type = kUnicodeText;
        }
    }
    if (text)
        GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    // lastItem is still null when locking or conversion failed.
    return lastItem;
}

void WinDragContainer::keepItem(const wchar_t* text, size_t length)
{
    const int wideLength = static_cast<int>(length);
    // The first call only measures. Because the length is explicit, no terminator is counted,
    // hence the extra byte and the terminator written below. Example: L"é" needs 2 bytes and gets
    // a 3-byte buffer.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    // An empty text still yields an empty string rather than null; a non-empty text that cannot be
    // converted leaves lastItem null.
    if (bytes <= 0 && length > 0)
        return;
    lastItem = new char[static_cast<size_t>(bytes) + 1];
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, wideLength, lastItem, bytes, nullptr, nullptr);
    lastItem[bytes > 0 ? bytes : 0] = 0;
}

void WinDragContainer::resolveShortcut(wchar_t* path, size_t capacity)
{
    if (!endsWithShortcutExtension(path))
        return;
    IShellLinkW* link = nullptr;
    // If the shell link object cannot be made, for instance because COM is not initialised on this
    // thread, the path is left as it was.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        wchar_t target[kShortcutPathChars] = {};
        // SLR_NO_UI with no window means Resolve shows no dialog. The target replaces the path
        // only when every step succeeds, the target is non-empty and it fits in capacity with its
        // terminator; any failure leaves the path unchanged.
        if (SUCCEEDED(file->Load(path, STGM_READ)) && SUCCEEDED(link->Resolve(nullptr, kResolveFlags)) &&
            SUCCEEDED(link->GetPath(target, kShortcutPathChars, nullptr, SLGP_SHORTPATH)) && target[0] &&
            std::wcslen(target) < capacity)
            std::wcscpy(path, target);
        file->Release();
    }
    link->Release();
}

// ---- CDropTarget

CDropTarget::CDropTarget(CFrame* frame) : pFrame(frame)
{
    ++gDropTargets;
}

CDropTarget::~CDropTarget()
{
    --gDropTargets;
}

int32_t CDropTarget::getInstanceCount()
{
    return gDropTargets;
}

DWORD CDropTarget::chooseEffect(DWORD allowed)
{
    // Copy is preferred: allowed COPY|MOVE gives COPY, and MOVE alone gives NONE.
    if (allowed & DROPEFFECT_COPY)
        return DROPEFFECT_COPY;
    if (allowed & DROPEFFECT_LINK)
        return DROPEFFECT_LINK;
    return DROPEFFECT_NONE;
}

STDMETHODIMP CDropTarget::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IDropTarget) || IsEqualIID(riid, IID_IUnknown)) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CDropTarget::AddRef()
{
    // The count starts at 0, so whoever registers the object must take the first reference.
    return ++refCount;
}

STDMETHODIMP_(ULONG) CDropTarget::Release()
{
    // The decremented value is kept in a local because this object may be deleted before the
    // return.
    const ULONG count = --refCount;
    if (count == 0)
        delete this;
    return count;
}

STDMETHODIMP CDropTarget::DragEnter(IDataObject* dataObject, DWORD keyState, POINTL pt, DWORD* effect)
{
    if (!dataObject || !pFrame) {
        if (effect)
            *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    // A drag left over from an earlier enter, with no leave or drop, is released before the new
    // one is stored.
    forgetCurrentDrag();
    gCurrentDrag = new WinDragContainer(dataObject);
    CPoint where;
    // The position comes from the frame's current location; pt and keyState are not used.
    pFrame->getCurrentLocation(where);
    pFrame->onDragEnter(gCurrentDrag, where);
    // The effect depends only on what the source allows, not on whether a view took the drag.
    if (effect)
        *effect = chooseEffect(*effect);
    return S_OK;
}

STDMETHODIMP CDropTarget::DragOver(DWORD keyState, POINTL pt, DWORD* effect)
{
    // Without a current container (no DragEnter, or the drag already left or dropped), the source
    // is told that nothing can be dropped.
    if (!gCurrentDrag || !pFrame) {
        if (effect)
            *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    CPoint where;
    pFrame->getCurrentLocation(where);
    pFrame->onDragMove(gCurrentDrag, where);
    if (effect)
        *effect = chooseEffect(*effect);
    return S_OK;
}

STDMETHODIMP CDropTarget::DragLeave()
{
    if (gCurrentDrag && pFrame) {
        CPoint where;
        pFrame->getCurrentLocation(where);
        pFrame->onDragLeave(gCurrentDrag, where);
        forgetCurrentDrag();
    }
    return S_OK;
}

STDMETHODIMP CDropTarget::Drop(IDataObject* dataObject, DWORD keyState, POINTL pt, DWORD* effect)
{
    // Drop uses the container made at DragEnter, not the data object passed here, and releases it
    // only after onDrop has returned.
    if (!gCurrentDrag || !pFrame) {
        if (effect)
            *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    CPoint where;
    pFrame->getCurrentLocation(where);
    pFrame->onDrop(gCurrentDrag, where);
    forgetCurrentDrag();
    if (effect)
        *effect = chooseEffect(*effect);
    return S_OK;
}
