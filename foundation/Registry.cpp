/*
 * Stores byte blocks as hex texts through readRegString() and writeRegString(), and loads a Path_c
 * from a setting.
 */
#include "foundation/Registry.h"

#include "foundation/Path.h"

#include <cstdlib>

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Any byte but 0-9 and A-F, lower-case hex included, decodes as 0.
unsigned char nibble(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned char>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned char>(c - 'A' + 10);
    return 0;
}
} // namespace

bool readRegHex(const std::string& valueName, unsigned char** block, int* length)
{
    std::string text;
    if (!block || !length || !readRegString(valueName, &text))
        return false;
    // An odd-length text drops its last character: "0A1" yields the single byte 0x0A.
    const int bytes = static_cast<int>(text.size() / 2);
    auto* decoded = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(bytes) + 2));
    if (!decoded)
        return false;
    for (int i = 0; i < bytes; ++i)
        decoded[i] = static_cast<unsigned char>(nibble(text[2 * i]) << 4 | nibble(text[2 * i + 1]));
    *block = decoded;
    *length = bytes;
    return true;
}

bool writeRegHex(const std::string& valueName, const unsigned char* block, int length)
{
    if (!block)
        return false;
    std::string text;
    for (int i = 0; i < length; ++i) {
        // High nibble first, so the byte 0x3C becomes "3C".
        text += kHexDigits[block[i] >> 4];
        text += kHexDigits[block[i] & 0x0F];
    }
    return writeRegString(valueName, text);
}

bool Path_c::readFromRegistry(const std::string& valueName)
{
    std::string value;
    const bool found = readRegString(valueName, &value);
    *this = value.c_str();
    return found;
}
