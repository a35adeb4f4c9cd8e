// WaveROM3_c: a wave source over the process-wide wave set of its sample
// rate. Each source keeps 25 zone tables of its own (its mix) in two
// buffers: a new mix is written into the buffer that no renderer reads and
// then published, so the audio thread never reads a table being written.
//
// Audio thread: a renderer brackets its reads with beginRead()/endRead() and
// fetches tables with getMix(); writers (parameter changes, sample-rate
// changes) wait until no renderer is inside before they reuse a buffer.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/generators/WaveBase.h"
#include "engine/generators/WaveSet.h"

class SharedWaveSet;

class WaveROM3_c : public WaveBase_c {
public:
    static constexpr int kLowestZoneNote = waveset::kLowestZoneNote;
    static constexpr int kHighestZoneNote = waveset::kHighestZoneNote;
    static constexpr int kZoneCount = waveset::kZoneCount;
    static constexpr int kTableSize = waveset::kTableSize;
    static constexpr int kReadTableSize = waveset::kReadTableSize; // spacing of a mix's zone tables
    static constexpr int kWaveCount = waveset::kWaveCount;
    static constexpr int kSourceCount = 1;
    static constexpr int kNoteCount = 128;
    static constexpr int kReferenceNote = 83;

    // One source's published mix: 25 zone tables (kReadTableSize floats
    // apart, each ending in a copy of its first sample) and the range factor.
    struct Mix {
        float tables[kZoneCount * kReadTableSize];
        int minRange = 0;
        float factor = 1.0f; // 2^minRange
        const float* zoneTable(int zone) const
        {
            return tables + (zone < 0 ? 0 : zone < kZoneCount ? zone : kZoneCount - 1) * kReadTableSize;
        }
    };

    WaveROM3_c();
    ~WaveROM3_c() override;

    // The module's rate, then (under the wave lock) the shared set of the new
    // rate, built when no instance has it; then every source is remixed.
    void setSampleRate(float fs) override;

    // Fills the per-note zone choice and marks the source ready; remixes.
    virtual void buildNoteTables();
    // The table of a note for a source and the range factor; false (outputs
    // untouched) before the note tables are built or for a missing source.
    virtual bool getTableForNote(int source, int note, const float*& table, float& factor);
    // Shared table of the note's zone for a wave (clamped); null without a set.
    virtual const float* getSharedTable(int note, int wave) const;
    // The source's current table for a note's zone; null without one.
    virtual const float* getInstanceTable(int source, int note) const;
    // Builds the shared set for a rate; the base builds nothing.
    virtual bool buildWaves(float* /*out*/, float /*rate*/) { return false; }
    // Remixes one source from its parameters; the base has none.
    virtual void remix(int /*source*/) {}

    bool isSourceReady() const { return notesReady; }
    float getSharedRate() const;
    // Audio thread: bracket reads of getMix results.
    void beginRead() const { readers.fetch_add(1); }
    void endRead() const { readers.fetch_sub(1); }
    // The published mix of a source; null before the note tables are built,
    // without a shared set, or for a source outside 0..kSourceCount-1.
    const Mix* getMix(int source) const;

protected:
    // Mixes two waves into the source's unpublished buffer and publishes it
    // (wave 1 weighted weight1, wave 2 1 - weight1; ranges in octaves).
    void mixWaves(int source, int wave1, int range1, float weight1, int wave2, int range2);

    SharedWaveSet* shared = nullptr;
    Mix* mixes[kSourceCount][2] = {};
    std::atomic<int> published[kSourceCount] = {};
    std::atomic<bool> mixed[kSourceCount] = {};
    mutable std::atomic<int> readers{0};
    std::atomic<bool> writing{false};
    std::int8_t noteZone[kNoteCount] = {};
    std::atomic<bool> notesReady{false};
};
