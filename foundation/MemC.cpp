/*
 * Wraps a byte block that is either borrowed or allocated zeroed with one spare byte; only an
 * allocated block is freed. Every word access requires a block and an index below size / 4.
 */
#include "foundation/MemC.h"

#include <cstdlib>
#include <cstring>

MemC_c::MemC_c(int newSize, unsigned char* outside) : size(newSize < 0 ? 0 : newSize)
{
    if (outside) {
        data = outside;
        return;
    }
    data = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(size) + 1, 1));
    owned = data != nullptr;
}

MemC_c::~MemC_c()
{
    if (owned)
        std::free(data);
    data = nullptr;
    size = 0;
}

bool MemC_c::setData(const void* source, int length)
{
    if (!source || !data)
        return false;
    // Length is clamped to 0..size; with size 8 and length 3, all 8 bytes are zeroed and then 3
    // are copied.
    const int n = length < 0 ? 0 : (length > size ? size : length);
    if (n < size)
        std::memset(data, 0, static_cast<std::size_t>(size));
    std::memcpy(data, source, static_cast<std::size_t>(n));
    return true;
}

bool MemC_c::getWordPtr(int index, std::uint32_t** out)
{
    if (!out || !isWordIndex(index))
        return false;
    *out = reinterpret_cast<std::uint32_t*>(data + 4 * index);
    return true;
}

bool MemC_c::getWord(int index, std::uint32_t* out) const
{
    if (!out)
        return false;
    if (!data) {
        *out = 0;
        return false;
    }
    if (!isWordIndex(index))
        return false;
    // memcpy reads the word byte by byte, so the result is correct at any alignment.
    std::memcpy(out, data + 4 * index, sizeof *out);
    return true;
}

bool MemC_c::getWordChecked(int index, std::uint32_t* out) const
{
    if (!out)
        return false;
    *out = 0;
    return getWord(index, out);
}
