// Settings values: UTF-8 texts under the key "Software\Vostrak", written to
// the user's store and read from the user's store first, then from the
// machine-wide one. On Windows that is the registry (HKCU, then HKLM); on
// POSIX one file per value in two folders (MORVA_SETTINGS_DIR/user and
// /machine when that variable is set). A missing value is the normal state
// on first use: every failure is a false result.
#pragma once

#include <string>

constexpr const char* kRegistryKey = "Software\\Vostrak";
// The longest readable value: 16383 UTF-16 units including the NUL.
constexpr int kRegMaxReadBytes = 32766;

// out is emptied first; false when the value is missing, unreadable or too long.
bool readRegString(const std::string& valueName, std::string* out);
bool writeRegString(const std::string& valueName, const std::string& text);

// Byte blocks as upper-case hex text, two characters per byte, high nibble
// first. The read block comes from malloc (length + 2 bytes); the caller frees it.
bool readRegHex(const std::string& valueName, unsigned char** block, int* length);
bool writeRegHex(const std::string& valueName, const unsigned char* block, int length);

// Administration and tests: the product itself never deletes values or
// writes the machine-wide store.
bool deleteRegValue(const std::string& valueName);
bool writeRegStringMachine(const std::string& valueName, const std::string& text);
bool deleteRegValueMachine(const std::string& valueName);
