// WaveROM3_c: a wave source over the process-wide wave set of its sample
// rate. Each source keeps 30 zone tables of its own (its mix), published
// through PublishedBuffers: a new mix is written into a buffer that no
// renderer reads and then published, so the audio thread never reads a
// table being written.
//
// A change of what a mix is made of is a request (requestMix): a request
// equal to the last one does nothing; any other is built at once when no
// other thread is building and a buffer is free. Otherwise it stays pending,
// and the thread that is building, or the audio thread at the start of its
// next block (publishPendingMixes), builds it. No call on the audio thread
// ever waits: the renderers keep the published mix until the new one is
// complete.
//
// Audio thread: a renderer brackets its reads with beginRead()/endRead() and
// fetches tables with getMix().
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/generators/PublishedBuffers.h"
#include "engine/generators/WaveBase.h"
#include "engine/generators/WaveSet.h"
#include "foundation/CurrentThread.h"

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
    static constexpr int kMinRange = -2; // octaves
    static constexpr int kMaxRange = 2;
    static constexpr int kMaxBalance = 100;

    // One source's published mix: 30 zone tables (kReadTableSize floats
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

    // What a mix is made of: two waves (0..29), their ranges in octaves
    // (-2..2) and the share of wave 2 in percent (0..100).
    struct MixRecipe {
        int wave1 = 0;
        int range1 = 0;
        int wave2 = 0;
        int range2 = 0;
        int balance = 0;
    };

    WaveROM3_c();
    ~WaveROM3_c() override;

    // The module's rate, then the shared set of the new rate (built when no
    // instance has it); then every source is remixed. Not on the audio
    // thread: it waits for a build running on another thread.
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
    // Asks for one source's mix from its parameters; the base has none.
    virtual void remix(int /*source*/) {}

    bool isSourceReady() const { return notesReady; }
    float getSharedRate() const;
    // Audio thread: bracket reads of getMix results. Inside a block bracket
    // of the same thread they cost nothing. beginRead tells whether it
    // opened a bracket of its own, which endOwnRead closes without asking
    // again which thread runs.
    bool beginRead() const;
    void endRead() const;
    void endOwnRead() const;
    // Whether the calling thread is inside its block bracket (a renderer's
    // reads then need no bracket of their own).
    bool readsInBlock() const { return blockReader.load(std::memory_order_relaxed) == currentThreadId(); }
    // Audio thread, once per block: one bracket for every read the block's
    // renderers make on this thread.
    void beginBlockRead();
    void endBlockRead();
    // The published mix of a source; null before the note tables are built,
    // before a mix was built, or for a source outside 0..kSourceCount-1.
    const Mix* getMix(int source) const;

    // Audio thread, at the start of a block: builds the mixes asked for that
    // could not be built then. Never waits; nothing to do costs one load.
    void publishPendingMixes()
    {
        if (!mixWaiting.load(std::memory_order_relaxed))
            return;
        mixWaiting.store(false, std::memory_order_relaxed);
        buildWhenFree();
    }
    // Mixes built by this instance so far, counted after each is published.
    // A renderer that keeps what it made from a mix reads the count before
    // getMix, inside a read bracket: while the count stays, no mix has been
    // published since, and the kept mix is still unchanged and published.
    int getMixBuildCount() const { return mixBuilds.load(); }

protected:
    // Asks for a source's mix (see the top of this file).
    void requestMix(int source, const MixRecipe& recipe);
    // Called inside a build, with the build turn held, before the new mix of
    // `source` is published (a seam for tests).
    virtual void onBuildingMix(int /*source*/) {}

private:
    using MixBuffers = PublishedBuffers<Mix, 3>;

    static constexpr std::uint32_t kNoRecipe = 0xFFFFFFFFu;

    bool hasPendingMix() const
    {
        if (!notesReady.load(std::memory_order_acquire) || shared.load(std::memory_order_acquire) == nullptr)
            return false;
        for (int s = 0; s < kSourceCount; ++s) {
            const std::uint32_t want = wanted[s].load();
            if (want != kNoRecipe && want != built[s].load())
                return true;
        }
        return false;
    }
    // Builds every pending mix while no other thread builds; never waits.
    void buildWhenFree();
    // With the build turn held: builds the pending mixes; false when one had
    // to stay pending (no buffer free yet).
    bool buildPending();
    static void mixInto(Mix& out, const MixRecipe& recipe, const SharedWaveSet& set);

    std::atomic<SharedWaveSet*> shared{nullptr};
    MixBuffers mixes[kSourceCount];
    std::atomic<std::uint32_t> wanted[kSourceCount];
    std::atomic<std::uint32_t> built[kSourceCount];
    std::atomic<bool> building{false};
    // Raised when a build left a mix asked for and not built.
    std::atomic<bool> mixWaiting{false};
    // The thread inside a block bracket (0: none); only it skips its brackets.
    std::atomic<std::uintptr_t> blockReader{0};
    std::atomic<int> mixBuilds{0};
    std::int8_t noteZone[kNoteCount] = {};
    std::atomic<bool> notesReady{false};
};
