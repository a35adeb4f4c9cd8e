/*
 * Implements a read-only IStream over a resource's bytes, so a COM reader such as GDI+ can read an
 * embedded resource in place. open finds, loads and locks the resource and wraps that memory. The
 * stream starts with one reference and deletes itself when Release brings the count to zero. Read
 * and Seek share a 64-bit position that may lie past the end, and writing, resizing, copying,
 * locking and cloning return E_NOTIMPL.
 */
#include "vstgui/ResourceStream.h"

#include <cstdint>
#include <cstring>

ResourceStream::ResourceStream(const void* data, uint32_t size) : data(static_cast<const uint8_t*>(data)), size(size) {}

ResourceStream* ResourceStream::open(HMODULE module, LPCSTR name, LPCSTR type)
{
    HRSRC info = FindResourceA(module, name, type);
    if (!info)
        return nullptr;
    const DWORD bytes = SizeofResource(module, info);
    HGLOBAL handle = LoadResource(module, info);
    // A stream is made only when the handle locks to memory; a failed load or lock returns null.
    const void* memory = handle ? LockResource(handle) : nullptr;
    if (!memory)
        return nullptr;
    // The caller receives the stream's first reference and gives it back with Release.
    return new ResourceStream(memory, bytes);
}

HRESULT STDMETHODCALLTYPE ResourceStream::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // All three interface ids are answered with the same IStream pointer, since IStream derives
    // from ISequentialStream and IUnknown; each success adds a reference that the caller must
    // release.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IStream) || IsEqualIID(iid, IID_ISequentialStream)) {
        *object = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ResourceStream::AddRef()
{
    // Interlocked, so references can be taken and given back from more than one thread.
    return static_cast<ULONG>(InterlockedIncrement(&referenceCount));
}

ULONG STDMETHODCALLTYPE ResourceStream::Release()
{
    const LONG count = InterlockedDecrement(&referenceCount);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE ResourceStream::Read(void* buffer, ULONG count, ULONG* read)
{
    if (read)
        *read = 0;
    if (!buffer)
        return STG_E_INVALIDPOINTER;
    // A position at or past the end leaves nothing available. With size 100, position 90 and count
    // 20, 10 bytes are copied, *read is 10 and the result is S_FALSE.
    const uint64_t available = position < size ? size - position : 0;
    const ULONG n = count < available ? count : static_cast<ULONG>(available);
    if (n > 0)
        std::memcpy(buffer, data + position, n);
    position += n;
    if (read)
        *read = n;
    // S_FALSE tells the caller that fewer bytes came back than it asked for.
    return n == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE ResourceStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition)
{
    int64_t base = 0;
    switch (origin) {
    case STREAM_SEEK_SET:
        base = 0;
        break;
    case STREAM_SEEK_CUR:
        base = static_cast<int64_t>(position);
        break;
    case STREAM_SEEK_END:
        base = size;
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    // A seek before the start fails; past the end is allowed (reads then give nothing).
    const int64_t offset = move.QuadPart;
    // Checked before adding, so base + offset neither drops below zero nor overflows: with base =
    // size = 100, an offset of -150 fails and an offset of 50 gives position 150.
    if (offset < -base || offset > INT64_MAX - base)
        return STG_E_INVALIDFUNCTION;
    position = static_cast<uint64_t>(base + offset);
    if (newPosition)
        newPosition->QuadPart = position;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ResourceStream::Revert()
{
    // Revert only rewinds to the start, since there are no changes to undo.
    position = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ResourceStream::Stat(STATSTG* stat, DWORD flags)
{
    if (!stat)
        return STG_E_INVALIDPOINTER;
    // Zeroing leaves the name null, so the caller has no string to free; flags are not read.
    std::memset(stat, 0, sizeof(*stat));
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = size;
    stat->grfMode = STGM_READ;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ResourceStream::Write(const void*, ULONG, ULONG* written)
{
    if (written)
        *written = 0;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ResourceStream::SetSize(ULARGE_INTEGER)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ResourceStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ResourceStream::Commit(DWORD)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ResourceStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ResourceStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ResourceStream::Clone(IStream** clone)
{
    if (clone)
        *clone = nullptr;
    return E_NOTIMPL;
}
