// OLE drag and drop onto a frame window. CDropTarget is the IDropTarget the
// frame registers; it wraps each drag's data object in a WinDragContainer,
// which reads dropped files (resolving Windows shortcuts to their targets)
// or text and hands them to the views as UTF-8 texts.
#pragma once

#include "vstgui/CDragContainer.h"

#include <windows.h>

#include <ole2.h>

class CFrame;

class WinDragContainer : public CDragContainer {
public:
    // Over a data object (may be null); the container holds a reference on it.
    explicit WinDragContainer(IDataObject* platformDrag);
    ~WinDragContainer() override;
    WinDragContainer(const WinDragContainer&) = delete;

    void* first(long& size, long& type) override;
    void* next(long& size, long& type) override;
    long getType(long index) const override;
    long getCount() override { return nbItems; }

    // Replaces a path naming a Windows shortcut (".lnk" as the extension of its
    // last component) by its target's short path; other paths stay. `path`
    // holds `capacity` wide characters.
    static void resolveShortcut(wchar_t* path, size_t capacity);

private:
    bool hasText() const;
    void* nextFile(long& size, long& type);
    void* nextText(long& size, long& type);
    void keepItem(const wchar_t* text, size_t length);

    IDataObject* platformDrag;
    long nbItems = 0;
    long iterator = 0;
    char* lastItem = nullptr;
};

class CDropTarget : public IDropTarget {
public:
    explicit CDropTarget(CFrame* frame);
    virtual ~CDropTarget();
    CDropTarget(const CDropTarget&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP DragEnter(IDataObject* dataObject, DWORD keyState, POINTL pt, DWORD* effect) override;
    STDMETHODIMP DragOver(DWORD keyState, POINTL pt, DWORD* effect) override;
    STDMETHODIMP DragLeave() override;
    STDMETHODIMP Drop(IDataObject* dataObject, DWORD keyState, POINTL pt, DWORD* effect) override;

    // The frame is going: later callbacks do nothing.
    void forgetFrame() { pFrame = nullptr; }
    // Number of drop targets alive in this module.
    static int32_t getInstanceCount();
    // The effect offered back to the source: copy when allowed, else link, else none.
    // Never move: a move asks the source to delete what it dropped.
    static DWORD chooseEffect(DWORD allowed);

private:
    ULONG refCount = 0;
    CFrame* pFrame;
};
