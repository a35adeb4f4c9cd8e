// LineReader_c: the lines of a block of text in memory, cut and trimmed the
// way File_c::readLine gives them from a file, so that a file read whole
// (readUserFile) is parsed as it would be line by line.
#pragma once

#include <cstddef>

class LineReader_c {
public:
    // The block must outlive the reader.
    LineReader_c(const unsigned char* data, std::size_t size) : data(data), size(size) {}

    // One line without its line end: its length, -1 for a buffer under 2
    // bytes, -2 at the end. A longer line comes in pieces of size - 1 bytes;
    // the text ends at a NUL byte, as the C library's line reading has it.
    int readLine(char* buffer, int bufferSize);

private:
    const unsigned char* data;
    std::size_t size;
    std::size_t pos = 0;
};

// Removes a trailing LF, then CR, then LF from a NUL-ended text of the given
// length; returns the new length.
std::size_t trimLineEnd(char* text, std::size_t length);
