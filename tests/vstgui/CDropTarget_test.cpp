// Drag and drop through an in-process data object: files and text reach the
// view under the mouse as UTF-8 items, the drop effect is never move, dropped
// text is read within its size, shortcuts resolve by their last component's
// extension; and OLE sessions balance only what they started.
#include "GuiWindowSupport.h"
#include "TestViews.h"

#include "vstgui/CDropTarget.h"
#include "vstgui/CFrame.h"
#include "vstgui/OleSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <shlobj.h>
#include <shobjidl.h>

using namespace guitest;

namespace {

// An IDataObject with either files (CF_HDROP) or text (CF_UNICODETEXT).
class TestDataObject : public IDataObject {
public:
    // Returns a file object whose single reference, from refs starting at 1, belongs to the
    // caller, who must Release it; hasText stays false, so only CF_HDROP is answered.
    static TestDataObject* withFiles(const std::vector<std::wstring>& files)
    {
        auto* data = new TestDataObject;
        data->files = files;
        return data;
    }
    // `terminated` false: the memory holds exactly the characters, no terminator.
    static TestDataObject* withText(const std::wstring& text, bool terminated = true)
    {
        // The text variant sets hasText, which makes QueryGetData accept CF_UNICODETEXT and refuse
        // CF_HDROP.
        auto* data = new TestDataObject;
        data->text = text;
        data->hasText = true;
        data->terminated = terminated;
        return data;
    }

    // Only IUnknown and IDataObject are handed out, each with a new reference; any other IID nulls
    // the out pointer, so callers never see a stale value.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // The object deletes itself when the count reaches zero; the destructor is private, so the
    // object can only live on the heap and end through Release.
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    // Each successful call builds fresh global memory and bumps reads; with pUnkForRelease null,
    // the receiver frees the HGLOBAL, as ReleaseStgMedium does with GlobalFree.
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        ++reads;
        medium->tymed = TYMED_HGLOBAL;
        medium->pUnkForRelease = nullptr;
        medium->hGlobal = format->cfFormat == CF_HDROP ? makeDropFiles() : makeText();
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    // Exactly one format is offered, chosen by hasText, and only through TYMED_HGLOBAL; a null
    // FORMATETC is refused before it is read.
    STDMETHODIMP QueryGetData(FORMATETC* format) override
    {
        if (!format || !(format->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        if (format->cfFormat == CF_UNICODETEXT && hasText)
            return S_OK;
        if (format->cfFormat == CF_HDROP && !hasText)
            return S_OK;
        return DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    // Counts the GetData calls that produced a medium; refused formats leave it unchanged.
    int reads = 0;

private:
    virtual ~TestDataObject() = default;

    // Builds a DROPFILES header followed by the wide path list; for {"a", "b"} the list is
    // "a\0b\0\0", 5 wchar_t after a header whose pFiles is its own size.
    HGLOBAL makeDropFiles() const
    {
        std::wstring list;
        for (const std::wstring& file : files)
            list += file + L'\0';
        // The extra terminator ends the list, so an empty file list still yields a valid list
        // holding just one terminator.
        list += L'\0';
        const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
        // GMEM_ZEROINIT leaves the header's point and fNC fields zero, since only pFiles and fWide
        // are set.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
        header->pFiles = sizeof(DROPFILES);
        header->fWide = TRUE;
        std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
        GlobalUnlock(memory);
        return memory;
    }
    // For an unterminated "abcdefgh", chars is 8: 32 bytes are filled with 'x', 16 bytes of text
    // are copied, and the block is shrunk to 16 bytes with no terminator.
    HGLOBAL makeText() const
    {
        const size_t chars = text.size() + (terminated ? 1 : 0);
        // Twice the room, all of it non-zero, then shrunk to the text: whatever
        // lies behind the data's size is not a terminator.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 2 * chars * sizeof(wchar_t));
        auto* p = static_cast<wchar_t*>(GlobalLock(memory));
        std::fill(p, p + 2 * chars, L'x');
        std::memcpy(p, text.c_str(), chars * sizeof(wchar_t));
        GlobalUnlock(memory);
        // The handle GlobalReAlloc returns is the one handed out, because a moveable block may
        // come back under a different handle.
        return GlobalReAlloc(memory, chars * sizeof(wchar_t), GMEM_MOVEABLE);
    }

    // Starts at 1 so the factories hand the caller an owned reference without an AddRef.
    ULONG refs = 1;
    std::vector<std::wstring> files;
    std::wstring text;
    bool hasText = false;
    bool terminated = true;
};

// A view that reads every item of the drag it receives.
class DropView : public RecordingView {
public:
    using RecordingView::RecordingView;
    // Records the count and item 0's type, then walks first/next until a null item; afterLast
    // keeps the type written by the call that returned null.
    bool onDrop(CDragContainer* drag, const CPoint& where) override
    {
        count = drag->getCount();
        type0 = drag->getType(0);
        long size = 0, type = 0;
        for (void* item = drag->first(size, type); item; item = drag->next(size, type)) {
            // Each item is read as a null-terminated UTF-8 string, and its byte size is kept
            // separately so tests can check sizes apart from the text.
            items.emplace_back(static_cast<const char*>(item));
            sizes.push_back(size);
            types.push_back(type);
        }
        afterLast = type;
        return RecordingView::onDrop(drag, where);
    }
    std::vector<std::string> items;
    std::vector<long> sizes;
    std::vector<long> types;
    // The negative sentinels tell a field that onDrop never set from any value the container
    // returns.
    long count = -1;
    long type0 = -9;
    long afterLast = -9;
};

using Calls = std::vector<std::string>;

// A frame in a host window, a drop view over all of it, and the mouse over the frame.
struct DropFixture : testing::Test {
    // The cursor is put at client point (60, 50), inside the view, converted to screen
    // coordinates, so a drop located by the real mouse lands on the view even though dropAll
    // passes (0, 0).
    DropFixture()
    {
        frame->addView(view);
        POINT p = {60, 50};
        ClientToScreen(static_cast<HWND>(frame->getWindowHandle()), &p);
        SetCursorPos(p.x, p.y);
        // The test's own reference on the target; the destructor drops it before forgetting the
        // frame the target was built on.
        target->AddRef();
    }
    ~DropFixture() override
    {
        // Released first, while the frame it was made for still exists.
        target->Release();
        frame->forget();
    }
    // DragEnter, DragOver and Drop with the given data; the effects each answered.
    std::vector<DWORD> dropAll(TestDataObject* data, DWORD offered)
    {
        // Each slot starts at offered because every OLE call reads its effect argument and then
        // overwrites it with the answer.
        std::vector<DWORD> effects(3, offered);
        const POINTL pt = {0, 0};
        EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, pt, &effects[0]), S_OK);
        EXPECT_EQ(target->DragOver(MK_LBUTTON, pt, &effects[1]), S_OK);
        // No DragLeave follows: the recorded calls show that Drop itself ends the drag with
        // view.leave.
        EXPECT_EQ(target->Drop(data, 0, pt, &effects[2]), S_OK);
        return effects;
    }

    // Members initialise in declaration order: host before frame, which needs host.hwnd; log
    // before view, which keeps &log; frame before target.
    HostWindow host{200, 150};
    CFrame* frame = new CFrame(CRect(0, 0, 200, 150), host.hwnd, nullptr);
    CallLog log;
    // addView hands this view to the frame, so the frame's forget() in the destructor disposes of
    // it.
    DropView* view = new DropView(CRect(0, 0, 200, 150), "view", &log);
    CDropTarget* target = new CDropTarget(frame);
};

using CDropTargetDrag = DropFixture;

TEST_F(CDropTargetDrag, ThreeFilesArriveInOrder)
{
    // The third path has 10 characters, two of them non-ASCII, each taking two bytes in UTF-8.
    TestDataObject* data = TestDataObject::withFiles({L"C:\\music\\a.wav", L"C:\\b.fxp", L"D:\\\x00e9t\x00e9.txt"});
    dropAll(data, DROPEFFECT_COPY);
    EXPECT_EQ(log.calls, (Calls{"view.enter", "view.move", "view.drop", "view.leave"}));
    EXPECT_EQ(view->count, 3);
    EXPECT_EQ(view->type0, CDragContainer::kFile);
    EXPECT_EQ(view->items, (std::vector<std::string>{"C:\\music\\a.wav", "C:\\b.fxp", "D:\\\xc3\xa9t\xc3\xa9.txt"}));
    // 14 and 8 are the plain ASCII lengths; the third path's 10 characters plus one extra byte for
    // each of its two non-ASCII characters give 12.
    EXPECT_EQ(view->sizes, (std::vector<long>{14, 8, 12})) << "UTF-8 bytes";
    EXPECT_EQ(view->types, (std::vector<long>{0, 0, 0}));
    // After the third item, next returns null and sets the type to kUnknown.
    EXPECT_EQ(view->afterLast, CDragContainer::kUnknown) << "a fourth item is null";
    // Drops only the test's reference; the target takes and releases its own.
    data->Release();
}

TEST_F(CDropTargetDrag, TextArrivesAsOneItem)
{
    // The middle character is a single non-ASCII character that becomes three UTF-8 bytes.
    TestDataObject* data = TestDataObject::withText(L"Saw \x2192 Pulse");
    dropAll(data, DROPEFFECT_COPY);
    EXPECT_EQ(view->count, 1);
    // The container reports kText for the drag, while the item itself comes back as kUnicodeText.
    EXPECT_EQ(view->type0, CDragContainer::kText);
    EXPECT_EQ(view->items, (std::vector<std::string>{"Saw \xe2\x86\x92 Pulse"}));
    EXPECT_EQ(view->types, (std::vector<long>{CDragContainer::kUnicodeText}));
    data->Release();
}

TEST(WinDragContainer, UnterminatedTextIsReadWithinItsSize)
{
    OleSession ole;
    // Eight characters with no terminator in memory: the container must stop at the block's size,
    // not at a null.
    TestDataObject* data = TestDataObject::withText(L"abcdefgh", false);
    auto* drag = new WinDragContainer(data);
    long size = 0, type = 0;
    const char* item = static_cast<const char*>(drag->first(size, type));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(std::string(item), "abcdefgh");
    EXPECT_EQ(size, 8);
    EXPECT_EQ(drag->next(size, type), nullptr);
    // The heap container is released with forget(); the data object's reference is then released
    // by the test.
    drag->forget();
    data->Release();

    // A container with no data object, on the stack; remember() keeps reference counting from
    // deleting it, so it ends with its scope.
    WinDragContainer none(nullptr);
    none.remember();
    EXPECT_EQ(none.getCount(), 0);
    EXPECT_EQ(none.getType(0), CDragContainer::kError);
    EXPECT_EQ(none.first(size, type), nullptr);
    // first() also writes kError to the type when there is nothing to read.
    EXPECT_EQ(type, CDragContainer::kError);
}

TEST_F(CDropTargetDrag, TheEffectIsCopyOrLinkNeverMove)
{
    struct Case {
        DWORD offered;
        DWORD chosen;
    };
    // Copy wins whenever it is offered, link comes next, and move alone or nothing at all gives
    // DROPEFFECT_NONE; all three calls must answer the same.
    const Case cases[] = {
        {DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_COPY},
        {DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_LINK},
        {DROPEFFECT_MOVE, DROPEFFECT_NONE},
        {DROPEFFECT_LINK, DROPEFFECT_LINK},
        {DROPEFFECT_NONE, DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offered " << c.offered);
        TestDataObject* data = TestDataObject::withFiles({L"C:\\x.wav"});
        EXPECT_EQ(dropAll(data, c.offered), (std::vector<DWORD>(3, c.chosen)));
        data->Release();
    }
}

TEST_F(CDropTargetDrag, CallsWithoutADragOrDataDoNothing)
{
    DWORD effect = DROPEFFECT_MOVE;
    const POINTL pt = {0, 0};
    // With a null data object, DragEnter answers S_OK but sets the effect to none, and no view
    // hears of it.
    EXPECT_EQ(target->DragEnter(nullptr, 0, pt, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    effect = DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragOver(0, pt, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_TRUE(log.calls.empty());

    // Enter followed by leave with no drop must still give the view a matching leave.
    TestDataObject* data = TestDataObject::withFiles({L"C:\\x.wav"});
    effect = DROPEFFECT_COPY;
    target->DragEnter(data, 0, pt, &effect);
    target->DragLeave();
    EXPECT_EQ(log.calls, (Calls{"view.enter", "view.leave"}));
    data->Release();

    IUnknown* unknown = nullptr;
    EXPECT_EQ(target->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // Balances the reference QueryInterface added.
    unknown->Release();
    // The non-null sentinel shows the refused query actually clears the out pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(target->QueryInterface(IID_IDataObject, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

// A folder with a dot in its name holding a target file, shortcuts to it, and
// a folder named like a shortcut.
class ShortcutFolder {
public:
    // The root name carries the process id and holds dots, and a subfolder ends in .lnk, so only
    // the last path component's extension can decide what counts as a shortcut.
    ShortcutFolder()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root = std::wstring(temp) + L"morva.drop." + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(root.c_str(), nullptr);
        CreateDirectoryW((root + L"\\folder.lnk").c_str(), nullptr);
        target = root + L"\\target file.txt";
        writeFile(target);
        writeFile(root + L"\\folder.lnk\\note.txt");
        linkUpper = root + L"\\Patch.LNK";
        // created is false if any shell link step failed; tests assert it before relying on the
        // shortcut.
        created = makeShortcut(linkUpper, target);
    }
    // Files go before the directories that hold them, because RemoveDirectoryW only removes empty
    // directories.
    ~ShortcutFolder()
    {
        DeleteFileW(linkUpper.c_str());
        DeleteFileW(target.c_str());
        DeleteFileW((root + L"\\folder.lnk\\note.txt").c_str());
        RemoveDirectoryW((root + L"\\folder.lnk").c_str());
        RemoveDirectoryW(root.c_str());
    }

    static void writeFile(const std::wstring& path)
    {
        // The one-byte write's results are not checked; the file only has to exist.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, "x", 1, &written, nullptr);
        CloseHandle(file);
    }
    static bool makeShortcut(const std::wstring& at, const std::wstring& to)
    {
        IShellLinkW* link = nullptr;
        if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link))))
            return false;
        IPersistFile* file = nullptr;
        // The && chain stops at the first failure, and file stays null unless QueryInterface
        // succeeded, so the release below is guarded.
        bool saved = SUCCEEDED(link->SetPath(to.c_str())) &&
                     SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                     SUCCEEDED(file->Save(at.c_str(), TRUE));
        if (file)
            file->Release();
        link->Release();
        return saved;
    }
    static std::wstring resolved(const std::wstring& path)
    {
        wchar_t buffer[4096];
        // resolveShortcut rewrites the buffer in place within the 4096 wide characters it is
        // given; the test paths are far shorter than that.
        wcscpy(buffer, path.c_str());
        WinDragContainer::resolveShortcut(buffer, 4096);
        return buffer;
    }
    // The long form of an existing path (shortcuts give their target's short form on Windows).
    static std::wstring longForm(const std::wstring& path)
    {
        // A failed lookup returns the path with a '?' prefix, so a missing file never matches a
        // resolved one.
        wchar_t buffer[4096] = {};
        return GetLongPathNameW(path.c_str(), buffer, 4096) > 0 ? std::wstring(buffer) : L"?" + path;
    }

    std::wstring root, target, linkUpper;
    bool created = false;
};

TEST(WinDragContainer, ShortcutsResolveByTheExtensionOfTheLastComponent)
{
    OleSession ole;
    ShortcutFolder folder;
    ASSERT_TRUE(folder.created);
    // The upper-case LNK extension inside a dotted folder must still resolve, so the result
    // differs from the shortcut path.
    const std::wstring target = ShortcutFolder::resolved(folder.linkUpper);
    EXPECT_NE(target, folder.linkUpper);
    EXPECT_EQ(ShortcutFolder::longForm(target), ShortcutFolder::longForm(folder.target))
        << "upper-case LNK inside a folder whose name holds a dot";

    const std::wstring notShortcuts[] = {
        folder.root + L"\\folder.lnk\\note.txt", // a folder named like a shortcut
        folder.target,
        folder.root + L"\\missing.lnk", // a shortcut that cannot be loaded stays
    };
    for (const std::wstring& path : notShortcuts) {
        // Each wide character is narrowed only for the trace message.
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        EXPECT_EQ(ShortcutFolder::resolved(path), path);
    }
}

// A shortcut dropped as a file must reach the view as the path of its target; both sides are
// compared in long form because resolution may give the short form.
TEST_F(CDropTargetDrag, DroppedShortcutsArriveAsTheirTargets)
{
    ShortcutFolder folder;
    ASSERT_TRUE(folder.created);
    TestDataObject* data = TestDataObject::withFiles({folder.linkUpper});
    dropAll(data, DROPEFFECT_LINK);
    ASSERT_EQ(view->items.size(), 1u);
    // Widening byte by byte is correct only because the temp path here is ASCII.
    const std::wstring item(view->items[0].begin(), view->items[0].end()); // the path is ASCII
    EXPECT_EQ(ShortcutFolder::longForm(item), ShortcutFolder::longForm(folder.target));
    data->Release();
}

// OleInitialize needs a single-threaded apartment, so on a thread already in the multithreaded
// apartment the session's start fails and its end must not uninitialise.
TEST(OleSession, AFailedStartIsNeverUndone)
{
    std::thread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        {
            OleSession session; // OLE needs a single-threaded apartment: refused here
            EXPECT_FALSE(session.isInitialised());
        }
        // S_FALSE shows the thread's own CoInitializeEx is still counted; the two CoUninitialize
        // calls balance the S_OK and the S_FALSE.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE) << "the thread's own start still holds";
        CoUninitialize();
        CoUninitialize();
    }).join();
}

// A session started on one thread and deleted on another must leave the deleting thread's COM
// count alone.
TEST(OleSession, OnlyTheStartingThreadUninitialises)
{
    OleSession* session = nullptr;
    std::thread([&session] {
        session = new OleSession;
        EXPECT_TRUE(session->isInitialised());
    }).join();
    // session is captured by value after the first thread has joined, so the pointer is already
    // set.
    std::thread([session] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        delete session;
        // The second CoInitializeEx returns S_FALSE only if delete did not uninitialise this
        // thread, and the two CoUninitialize calls then balance both starts.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE) << "this thread's count is untouched";
        CoUninitialize();
        CoUninitialize();
    }).join();
}

} // namespace
