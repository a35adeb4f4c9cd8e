// A read-only COM stream over resource memory, through which GDI+ decodes
// images stored as "DATA" resources. It behaves as a standard stream:
// partial reads at the end, seeks from any origin, null out-pointers allowed
// where COM allows them.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <cstdint>

class ResourceStream : public IStream {
public:
    // Over `size` bytes at `data`, which must outlive the stream; reference count 1.
    ResourceStream(const void* data, uint32_t size);

    // Finds a resource of `type` in `module` (an integer id or a name) and
    // makes a stream over it; null when there is none.
    static ResourceStream* open(HMODULE module, LPCSTR name, LPCSTR type);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override;

private:
    virtual ~ResourceStream() = default;

    const uint8_t* data;
    uint64_t position = 0;
    uint32_t size;
    LONG referenceCount = 1;
};
