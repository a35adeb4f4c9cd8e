// Stored sections outside the state chunk: the settings and the controller
// assignments keep one row of their set as a section in a registry value
// (hex text); module files hold one bare section. Reading is bounded by both
// the section's own size word and the bytes at hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ParaSet_c;

// Reads a section into row set: the smaller of the size word and length
// bytes, when that is at least a header. Tag and order are not checked.
// Returns the bytes read; 0 when nothing was read.
int readSectionInto(ParaSet_c& paras, int set, const unsigned char* data, std::int64_t length);
// Row set as a section; empty when it cannot be written.
std::vector<unsigned char> writeSection(ParaSet_c& paras, int set);

// The registry hex blob named valueName into row set; false when the value
// is missing or holds no section.
bool loadSectionBlob(ParaSet_c& paras, int set, const std::string& valueName);
// Row set as a hex blob under valueName; false when the write failed.
bool saveSectionBlob(ParaSet_c& paras, int set, const std::string& valueName);
