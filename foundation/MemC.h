// MemC_c: a fixed-size byte block, owned or borrowed, with bounds-checked
// access by 32-bit word. Stored programs live in these.
#pragma once

#include <cstdint>

class MemC_c {
public:
    // Borrows `outside` when given; otherwise allocates size + 1 bytes
    // (data null when that fails). A negative size counts as 0.
    MemC_c(int size, unsigned char* outside);
    virtual ~MemC_c();
    MemC_c(const MemC_c&) = delete;
    MemC_c& operator=(const MemC_c&) = delete;

    int getSize() const { return size; }
    unsigned char* getData() { return data; }
    const unsigned char* getData() const { return data; }

    // Copies min(length, size) bytes in; a shorter copy zeroes the block first.
    bool setData(const void* source, int length);
    // Address of word index (0 <= index < size / 4). Aligned for owned blocks.
    bool getWordPtr(int index, std::uint32_t** out);
    // Word index in memory order; out untouched when out of range, 0 without a buffer.
    bool getWord(int index, std::uint32_t* out) const;
    // getWord with the out value set to 0 first.
    bool getWordChecked(int index, std::uint32_t* out) const;

private:
    bool isWordIndex(int index) const { return data && index >= 0 && index < size / 4; }

    unsigned char* data = nullptr;
    int size = 0;
    bool owned = false;
};
