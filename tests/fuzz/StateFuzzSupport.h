// The instances the chunk and preset-file fuzz targets feed: the test
// product (a StateSynth whose modules hold every parameter kind) and the
// product itself (Morva_c), each opened and started through its record, with
// a host that answers only its version, settings kept in a working folder of
// their own, and the message boxes answered without a person.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/synth/Synth.h"

namespace statefuzz {

enum class Product { kTest, kMorva };

// The one instance of each product in the process (made on first use).
Synth& instance(Product product);
// A second instance of each product, started alike, that recalls what the
// first one saved.
Synth& recallInstance(Product product);
// A valid bank or program chunk of the instance as it was first started.
const std::vector<unsigned char>& validChunk(Product product, bool program);
// A valid preset file holding that program chunk.
const std::vector<unsigned char>& validPresetFile(Product product);
// Replaces 32-bit words of data: each 5 input bytes name a word (2 bytes,
// modulo the word count) and a mode byte, then the word becomes one of a
// few values that stress readers (0, 4, 11, 12, -1, huge, the complement of
// the order, ...). Returns the data cut to the length the input's first byte picks.
std::vector<unsigned char> mutate(std::vector<unsigned char> data, const std::uint8_t* input, std::size_t size);
// The targets' working folder for settings and files (created once, reused).
const std::string& tempFolder();

} // namespace statefuzz
