// Packed fixed-width name lists for list parameters, built from a table of
// item names. Each item may carry up to 10 alternative texts (columns), each
// packed into a list of its own. Items can be appended after building up to
// the capacity; the packed texts never move, so a descriptor may point at them.
//
// Table: rows of (columns + 2) pointers: item text, column texts, null; a row
// whose first pointer is null ends it. Every text has the first text's width.
#pragma once

#include <vector>

class CodedEnuData_c {
public:
    static constexpr int kMaxColumns = 10;
    static constexpr int kMaxRows = 256;

    CodedEnuData_c() = default;
    CodedEnuData_c(const CodedEnuData_c&) = delete;
    CodedEnuData_c& operator=(const CodedEnuData_c&) = delete;
    virtual ~CodedEnuData_c();

    // Capacity = rows + extra. False (nothing built) for a null or empty
    // table, a negative extra, an empty first text or a malformed first row.
    virtual bool build(const char* const* table, int extra);
    // Appends a text of exactly the item width while capacity lasts.
    virtual bool addItem(const char* text);
    // The packed item texts; null before build.
    virtual const char* getText() const;
    virtual int getCount() const { return count; }
    // Null-ended array of the packed column texts; null without columns.
    virtual const char* const* getColumnTexts() const;
    virtual void reset();
    virtual void clear();
    virtual void freeTexts();
    // Rows until a null first text, at most 256 (columns must be known).
    virtual int countRows(const char* const* table) const;
    // Non-null pointers after the first row's item text, at most 10.
    virtual int countColumns(const char* const* row) const;

    int getWidth() const { return width; }
    int getCapacity() const { return capacity; }
    int getColumnCount() const { return columns; }

private:
    void appendText(std::vector<char>& packed, int index, const char* text);

    std::vector<char> items;
    std::vector<std::vector<char>> columnTexts;
    std::vector<const char*> columnPointers; // null-ended
    int columns = 0;
    int count = 0;
    int capacity = 0;
    int width = 0;
};
