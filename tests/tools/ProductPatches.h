// Starting points shared by the sound tests: patches set through host
// parameters on a fresh instance, and the playing of one held note.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// A ".tun" file in the test's own folder (each build tree runs its tests in
// a folder of its own): one "note N = cents" line per entry; removed again
// when the object goes.
class TuningFile {
public:
    TuningFile(const std::string& name, const std::vector<std::pair<int, double>>& noteCents);
    ~TuningFile();
    TuningFile(const TuningFile&) = delete;
    TuningFile& operator=(const TuningFile&) = delete;
    std::string path() const { return file.string(); }

private:
    std::filesystem::path file;
};

// "Glo Tune" as a musician moves it: no host parameter reaches it and every
// load puts it back to 440.0 Hz, but a MIDI controller assigned to it moves
// it. The assignment is stored in the user's settings, as learning in the
// editor stores it, read by the instance as it starts, and removed again.
constexpr int kGloTuneController = 85;
constexpr int kGloTuneLowest = 0;    // the controller value for 415.3 Hz
constexpr int kGloTuneHighest = 127; // for 466.2 Hz
std::unique_ptr<HostedProduct> startWithGloTuneController(double sampleRate);

} // namespace patch
