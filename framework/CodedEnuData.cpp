/*
 * Packs a table of item names into fixed-width, blank-padded text buffers: one for the items and
 * one for each alternative column. Each buffer is zero-filled, with room for the capacity plus a
 * final byte. build() takes the width from the first text and the column count from the first row,
 * then counts the rows and fills every buffer. addItem() fills the reserved rows afterwards
 * without resizing anything, so the column pointers handed out by getColumnTexts() stay valid.
 */
#include "framework/CodedEnuData.h"

#include <cstring>

CodedEnuData_c::~CodedEnuData_c()
{
    CodedEnuData_c::freeTexts();
}

int CodedEnuData_c::countColumns(const char* const* row) const
{
    if (row == nullptr || row[0] == nullptr)
        return 0;
    int n = 0;
    while (n < kMaxColumns && row[1 + n] != nullptr)
        ++n;
    return n;
}

int CodedEnuData_c::countRows(const char* const* table) const
{
    if (table == nullptr)
        return 0;
    // Rows lie columns + 2 pointers apart (item text, column texts, null), so with 2 columns row r
    // starts at table[4 * r]; columns must therefore be set before counting.
    const int stride = columns + 2;
    int rows = 0;
    while (rows < kMaxRows && table[static_cast<std::size_t>(rows) * stride] != nullptr)
        ++rows;
    return rows;
}

// Writes text as entry index, padded with blanks should a text be short.
void CodedEnuData_c::appendText(std::vector<char>& packed, int index, const char* text)
{
    char* entry = packed.data() + static_cast<std::size_t>(index) * width;
    // strnlen caps the copy at width, so a longer text is cut and, with width 5, "ab" becomes "ab
    // "; no NUL is written, and the zero bytes of still unused rows end the packed text.
    const std::size_t n = text != nullptr ? strnlen(text, static_cast<std::size_t>(width)) : 0;
    std::memset(entry, ' ', static_cast<std::size_t>(width));
    if (n > 0)
        std::memcpy(entry, text, n);
}

bool CodedEnuData_c::build(const char* const* table, int extra)
{
    if (table == nullptr || table[0] == nullptr || extra < 0)
        return false;
    const int w = static_cast<int>(std::strlen(table[0]));
    if (w == 0)
        return false;
    const int cols = countColumns(table);
    // A first row with more columns than we take would be misread row by row.
    if (table[cols + 1] != nullptr)
        return false;
    // Earlier buffers are dropped before the new sizes apply; columnPointers must start empty, as
    // the loop below only appends to it.
    reset();
    width = w;
    columns = cols;
    count = countRows(table);
    if (count == 0) {
        clear();
        return false;
    }
    capacity = count + extra;
    // Zero-filled, so the packed texts stay NUL-ended as items are appended.
    const std::size_t bytes = static_cast<std::size_t>(width) * capacity + 1;
    items.assign(bytes, 0);
    columnTexts.assign(static_cast<std::size_t>(columns), std::vector<char>(bytes, 0));
    const int stride = columns + 2;
    for (int r = 0; r < count; ++r) {
        const char* const* row = table + static_cast<std::size_t>(r) * stride;
        appendText(items, r, row[0]);
        for (int c = 0; c < columns; ++c)
            appendText(columnTexts[static_cast<std::size_t>(c)], r, row[1 + c]);
    }
    for (auto& column : columnTexts)
        columnPointers.push_back(column.data());
    columnPointers.push_back(nullptr);
    return true;
}

bool CodedEnuData_c::addItem(const char* text)
{
    if (text == nullptr || items.empty() || count >= capacity || std::strlen(text) != static_cast<std::size_t>(width))
        return false;
    // The new text goes into the item list and, unchanged, into every column list at row count,
    // which the capacity check keeps inside the buffers sized by build.
    appendText(items, count, text);
    for (auto& column : columnTexts)
        appendText(column, count, text);
    ++count;
    return true;
}

const char* CodedEnuData_c::getText() const
{
    return items.empty() ? nullptr : items.data();
}

const char* const* CodedEnuData_c::getColumnTexts() const
{
    return columns > 0 ? columnPointers.data() : nullptr;
}

void CodedEnuData_c::reset()
{
    freeTexts();
    clear();
}

void CodedEnuData_c::clear()
{
    columns = 0;
    count = 0;
    capacity = 0;
    width = 0;
}

void CodedEnuData_c::freeTexts()
{
    std::vector<char>().swap(items);
    std::vector<std::vector<char>>().swap(columnTexts);
    std::vector<const char*>().swap(columnPointers);
}
