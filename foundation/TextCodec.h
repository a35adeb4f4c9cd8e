// The two conversion primitives under Strings.h, one per platform: the
// system's converter on Windows, our own on POSIX. Both follow the Windows
// calls' contract: a count of -1 means "up to and including the NUL", a null
// output asks for the size, the result is the number of units or bytes
// written (or needed), and 0 means failure (including a too small output).
// Invalid input is replaced by U+FFFD, as the system does without flags.
#pragma once

int utf8ToUtf16(const char* source, int sourceBytes, char16_t* target, int targetUnits);
int utf16ToUtf8(const char16_t* source, int sourceUnits, char* target, int targetBytes);
