/*
 * Copies bytes from the block up to and including a newline, or until the buffer has one byte left
 * for the NUL, then trims the line end.
 */
#include "foundation/LineReader.h"

#include <cstring>
#include <initializer_list>

int LineReader_c::readLine(char* buffer, int bufferSize)
{
    if (buffer == nullptr || bufferSize < 2)
        return -1;
    if (pos >= size)
        return -2;
    std::size_t copied = 0;
    while (copied + 1 < static_cast<std::size_t>(bufferSize) && pos < size) {
        const unsigned char c = data[pos++];
        buffer[copied++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[copied] = '\0';
    // strlen stops at an embedded NUL, so the returned length counts only the text before it.
    return static_cast<int>(trimLineEnd(buffer, std::strlen(buffer)));
}

std::size_t trimLineEnd(char* text, std::size_t length)
{
    // The LF, CR, LF order strips "\n", "\r\n" and "\n\r\n" endings alike.
    for (char end : {'\n', '\r', '\n'}) {
        if (length > 0 && text[length - 1] == end)
            text[--length] = '\0';
    }
    return length;
}
