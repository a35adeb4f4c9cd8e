// Starting points shared by the sound tests: patches set through host
// parameters on a fresh instance, and the playing of one held note.
#pragma once

#include <string>

#include "ChunkSections.h"
#include "HostedProduct.h"

namespace patch {

// Both oscillators play one wave (a wave list entry) on both of their
// waves, the chorus passes the dry signal only: one tone per note.
void oneWave(HostedProduct& product, int wave);
// The same with a sine: the output is one clean tone per note.
void sines(HostedProduct& product);

// A setting that no host parameter reaches, written into the plug-in's
// program or bank chunk, which is then restored; a test failure when the
// plug-in's chunk afterwards does not hold it.
enum class Chunk { Program, Bank };
void setInChunk(HostedProduct& product, Chunk chunk, const SectionEntry& entry, int value);
void setInChunk(HostedProduct& product, Chunk chunk, const SectionEntry& entry, const std::string& text);

// One note held for `hold` seconds, then released, rendered for `total`.
Stereo holdNote(HostedProduct& product, int key, double hold, double total, int velocity = 127);

} // namespace patch
