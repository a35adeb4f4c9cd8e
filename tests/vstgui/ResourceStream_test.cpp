// The resource stream as a standard read-only COM stream.
#include "vstgui/ResourceStream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// Each byte equals its index, so a byte read back shows the position it came from.
const std::array<uint8_t, 10> kData = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// Owns one reference to a new stream and releases it on destruction; copying is deleted so that
// release happens once.
struct Stream {
    Stream() : stream(new ResourceStream(kData.data(), kData.size())) {}
    ~Stream() { stream->Release(); }
    Stream(const Stream&) = delete;
    ResourceStream* operator->() { return stream; }
    ResourceStream* stream;
};

LARGE_INTEGER offset(int64_t value)
{
    LARGE_INTEGER l;
    l.QuadPart = value;
    return l;
}

// Returns the position Seek reports; it is preset so a call that leaves the output untouched is
// not mistaken for position zero.
uint64_t seek(ResourceStream* stream, int64_t move, DWORD origin, HRESULT* result = nullptr)
{
    ULARGE_INTEGER position;
    position.QuadPart = 0xDEAD;
    const HRESULT hr = stream->Seek(offset(move), origin, &position);
    if (result)
        *result = hr;
    return position.QuadPart;
}

TEST(ResourceStream, ReadsWholeAndPartialBlocks)
{
    Stream stream;
    std::array<uint8_t, 16> buffer{};
    ULONG read = 99;
    EXPECT_EQ(stream->Read(buffer.data(), 4, &read), S_OK);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(buffer[3], 3);

    // Asking for more than remains reads the six bytes from position 4 and returns S_FALSE instead
    // of failing.
    EXPECT_EQ(stream->Read(buffer.data(), 16, &read), S_FALSE); // only six bytes are left
    EXPECT_EQ(read, 6u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[5], 9);

    // At the end a read yields no bytes and S_FALSE, while a zero-length read is S_OK even with no
    // count pointer.
    EXPECT_EQ(stream->Read(buffer.data(), 1, &read), S_FALSE);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(stream->Read(buffer.data(), 0, nullptr), S_OK);
    EXPECT_EQ(stream->Read(nullptr, 1, &read), STG_E_INVALIDPOINTER);
}

TEST(ResourceStream, SeeksFromEveryOrigin)
{
    struct Case {
        const char* label;
        int64_t start, move;
        DWORD origin;
        HRESULT result;
        uint64_t position;
    };
    // A failed seek leaves the position where it was (3), and seeking past the end is allowed;
    // from the end, 10-2 gives 8 while 10-11 would be -1 and is refused.
    const Case cases[] = {
        {"set", 0, 7, STREAM_SEEK_SET, S_OK, 7},
        {"set to the size", 0, 10, STREAM_SEEK_SET, S_OK, 10},
        {"set past the end", 0, 12, STREAM_SEEK_SET, S_OK, 12},
        {"set before the start", 3, -1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 3},
        {"forward", 3, 4, STREAM_SEEK_CUR, S_OK, 7},
        {"back", 3, -3, STREAM_SEEK_CUR, S_OK, 0},
        {"back before the start", 3, -4, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 3},
        {"end", 3, 0, STREAM_SEEK_END, S_OK, 10},
        {"back from the end", 3, -2, STREAM_SEEK_END, S_OK, 8},
        {"from the end before the start", 3, -11, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 3},
        {"unknown origin", 3, 0, 7, STG_E_INVALIDFUNCTION, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Stream stream;
        // Each case starts on a fresh stream positioned at `start`, so cases cannot affect one
        // another.
        ASSERT_EQ(seek(stream.stream, c.start, STREAM_SEEK_SET), uint64_t(c.start));
        HRESULT hr = E_FAIL;
        seek(stream.stream, c.move, c.origin, &hr);
        EXPECT_EQ(hr, c.result);
        // A zero move from the current position reports where the stream now is.
        EXPECT_EQ(seek(stream.stream, 0, STREAM_SEEK_CUR), c.position);
    }
}

TEST(ResourceStream, ReadAfterSeekFromTheEndAndRevert)
{
    Stream stream;
    EXPECT_EQ(stream->Seek(offset(-2), STREAM_SEEK_END, nullptr), S_OK);
    std::array<uint8_t, 4> buffer{};
    ULONG read = 0;
    // From position 8 only the last two bytes, 8 and 9, are left, so the four-byte read delivers
    // two.
    stream->Read(buffer.data(), 4, &read);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(buffer[0], 8);
    EXPECT_EQ(stream->Revert(), S_OK);
    // Reading byte 0 after Revert shows that it rewound the stream to the start.
    stream->Read(buffer.data(), 1, nullptr);
    EXPECT_EQ(buffer[0], 0);
}

TEST(ResourceStream, StatReportsTheSize)
{
    Stream stream;
    STATSTG stat;
    // Filling the structure with 0xFF bytes makes any field that Stat does not write show up.
    std::memset(&stat, 0xFF, sizeof(stat));
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, kData.size());
    EXPECT_EQ(stat.type, DWORD(STGTY_STREAM));
    EXPECT_EQ(stat.pwcsName, nullptr);
    EXPECT_EQ(stream->Stat(nullptr, STATFLAG_NONAME), STG_E_INVALIDPOINTER);
}

TEST(ResourceStream, InterfacesAndReferenceCounting)
{
    Stream stream;
    // Each supported interface returns the same IStream pointer with one added reference, which
    // Release gives back, leaving the wrapper's single reference.
    for (REFIID iid : {IID_IUnknown, IID_IStream, IID_ISequentialStream}) {
        void* object = nullptr;
        EXPECT_EQ(stream->QueryInterface(iid, &object), S_OK);
        EXPECT_EQ(object, static_cast<IStream*>(stream.stream));
        EXPECT_EQ(stream->Release(), 1u);
    }
    // Preset to non-null so the test proves a refused query clears the output.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(stream->QueryInterface(IID_IPersist, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(stream->AddRef(), 2u);
    EXPECT_EQ(stream->Release(), 1u);
}

TEST(ResourceStream, WritingOperationsAreNotImplemented)
{
    Stream stream;
    // The outputs are preset to non-zero values to prove that Write zeroes its count and Clone
    // nulls its result.
    ULONG written = 5;
    ULARGE_INTEGER size{};
    IStream* clone = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(stream->Write(kData.data(), 1, &written), E_NOTIMPL);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(stream->SetSize(size), E_NOTIMPL);
    EXPECT_EQ(stream->CopyTo(nullptr, size, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(stream->Commit(0), E_NOTIMPL);
    EXPECT_EQ(stream->LockRegion(size, size, 0), E_NOTIMPL);
    EXPECT_EQ(stream->UnlockRegion(size, size, 0), E_NOTIMPL);
    EXPECT_EQ(stream->Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(clone, nullptr);
}

} // namespace
