// Settings that no host parameter reaches, set the way a host can: in a
// chunk the plug-in gave, one parameter entry of one module section
// rewritten, and the chunk handed back. Only top-level sections of a chunk
// are edited (the sections of a program chunk, or the settings and tuning
// sections of a bank chunk).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where an entry lies: the section's four-character tag and order, and the
// section's column layout up to the entry, one letter per parameter: 'i' a
// 32-bit value, 't' a text or list entry (length word and padded text), 'a'
// a float array (count word and floats). The last letter is the entry's own.
struct SectionEntry {
    const char* tag;
    int order;
    const char* layout;
};

// Rewrites the entry; false when the section or the entry is not found.
bool setSectionValue(std::vector<unsigned char>& chunk, const SectionEntry& entry, std::int32_t value);
bool setSectionText(std::vector<unsigned char>& chunk, const SectionEntry& entry, const std::string& text);
// Reads the entry; false when the section or the entry is not found.
bool sectionValue(const std::vector<unsigned char>& chunk, const SectionEntry& entry, std::int32_t& value);
bool sectionText(const std::vector<unsigned char>& chunk, const SectionEntry& entry, std::string& text);
