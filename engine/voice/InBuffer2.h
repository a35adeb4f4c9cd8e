// A named audio bus of 1 to 6 float channels through which modules pass
// audio. The bus remembers what its current block holds (mono, stereo or six
// channels), so a mono writer into a stereo bus, or a stereo reader of a mono
// bus, costs no conversion until a wider writer or reader comes.
//
// Storage: 8 slots. Channel i lives in slot kChannelSlot[i]; slots 1 and 3
// are mix buffers (a mono write into wide content, a stereo write into
// six-channel content, the mono mix of a wide read). An owned bus allocates
// every slot in use; an external bus takes its channel pointers from outside
// and allocates only its mix slots.
//
// Frames: every operation works from the write position and never past the
// capacity. Pointers handed out by the get...Write/get...Read functions point
// at the write position; their users stay within the block's used frames.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

class InBuffer2_c {
public:
    static constexpr int kMaxChannels = 6;
    static constexpr int kSlotCount = 8;
    static constexpr int kSlotPadding = 16; // floats beyond the capacity in an owned slot
    static constexpr int kChannelSlot[kMaxChannels] = {0, 2, 4, 5, 6, 7};
    static constexpr int kMixSlot = 1;
    static constexpr int kMixSlot2 = 3;
    static constexpr float kWriteSilence = 1e-5f; // writes quieter than this are skipped
    static constexpr float kSilence = 1e-3f;      // isSilent threshold
    // Length of the zero block that clearing copies from (the plug-in's block size).
    static constexpr int kZeroBlockFrames = 64;

    enum class Content : std::uint8_t { none, mono, stereo, six };
    enum Access : int { kAccessNone = 0, kAccessMono = 1, kAccessStereo = 2, kAccessSix = 3, kAccessCommitted = 4 };

    InBuffer2_c();
    virtual ~InBuffer2_c();
    InBuffer2_c(const InBuffer2_c&) = delete;
    InBuffer2_c& operator=(const InBuffer2_c&) = delete;

    // A process-wide block of kZeroBlockFrames zeros, for buses and tests.
    static const float* zeroBlock();

    // Set-up (not on the audio thread: these allocate). zeroSource: a block
    // of kZeroBlockFrames zeros. The input and skip flags keep advance() from
    // moving the write position of an owned bus.
    void initExternal(const char* name, int frames, int channels, const float* zeroSource);
    void initOwned(const char* name, int frames, int channels, const float* zeroSource, bool inputFlag = false,
                   bool skipFlag = false);
    void resize(int frames);
    // Channel i takes pointers[i] (external buses; each of at least `frames` floats).
    void setChannelPointers(float* const* pointers);
    int getChannels() const { return channels; }
    int getFrames() const { return frames; }
    int getUsedFrames() const { return usedFrames; }
    int getPosition() const { return position; }
    const char* getName() const { return name; }
    bool isValid() const { return valid; }
    bool isExternal() const { return external; }
    Content getContent() const { return content; }
    int getLastAccess() const { return lastAccess; }

    // Per block: n frames (ignored above the capacity); clears last block's content.
    void beginBlock(int n)
    {
        // A bus nothing has touched since it began an n-frame block is that
        // block already (a voice's piece that may use them begins all of its
        // scratch buses, most of them idle).
        if (n == begunFrames)
            return;
        if (!takesBlocksOf(n))
            return;
        beginTakenBlock(n);
    }
    // beginBlock would begin an n-frame block: a valid bus of that capacity.
    bool takesBlocksOf(int n) const { return valid && n >= 0 && n <= frames; }
    // beginBlock(n) on a bus found to take blocks of at least n frames (the
    // set-up sizes a bus once): valid and narrow after it.
    void beginFoundBlock(int n)
    {
        if (n != begunFrames)
            beginTakenBlock(n);
    }
    // The block's users have written nothing beyond its first `written`
    // frames: what comes after (the next beginBlock's clear) covers no more
    // of its used frames.
    void markWrittenWithin(int written);
    // Moves the write position by n frames (within the capacity); rewinds it.
    void advance(int n);
    void resetPosition();

    // Write pointers at the write position; false when invalid or too few channels.
    bool getMonoWrite(float*& out, bool forceChannel0 = false)
    {
        begunFrames = kNotBegun;
        // Narrow content is written where it lies.
        if (!takesNarrowWrite())
            return getWideMonoWrite(out, forceChannel0);
        markMonoWrite(kAccessMono);
        out = channel(0) + position;
        return true;
    }
    // getMonoWrite and commitMono at once, for a writer that adds into exactly
    // n frames at the pointer and has nothing to fold: the write is committed
    // before it is made. False, and no change, where that is not all (an
    // invalid bus, wide content, fewer than n frames left).
    bool getCommittedMonoWrite(float*& out, int n)
    {
        // Narrow content never has a mix slot in use, so the commit only marks.
        if (!takesNarrowWrite() || static_cast<unsigned>(n) > static_cast<unsigned>(frames - position))
            return false;
        begunFrames = kNotBegun;
        markMonoWrite(kAccessCommitted);
        out = channel(0) + position;
        return true;
    }
    bool getStereoWrite(float*& left, float*& right);
    bool getSixWrite(float* out[kMaxChannels]);
    // Folds what was written to a mix slot into the channels; marks the write done.
    void commitMono()
    {
        if (!valid)
            return;
        begunFrames = kNotBegun;
        if (mixInUse)
            foldMixIntoContent();
        else if (content == Content::none)
            content = Content::mono;
        lastAccess = kAccessCommitted;
    }
    void commitStereo();
    void markSix();
    // Adds n frames of data (copies into a bus without content); skips silence.
    bool writeMono(const float* data, int n);
    bool writeStereo(const float* left, const float* right, int n);

    // Read pointers at the write position.
    bool getMonoRead(float*& out, bool mixAllowed)
    {
        if (!valid)
            return false;
        if (content == Content::none || content == Content::mono) {
            out = channel(0) + position;
            return true;
        }
        if (!mixAllowed)
            return false;
        out = mixDownToMono();
        return true;
    }
    bool getStereoRead(float*& left, float*& right);
    bool getSixRead(float* out[kMaxChannels]);
    // True when every used sample of the content channels is within kSilence of 0.
    bool isSilent() const;

    // Bus to bus over n frames at both write positions. gains: one factor per 8 frames, optional.
    bool addFrom(InBuffer2_c& other, int n, bool forceStereo = false, const float* gains = nullptr);
    bool copyFrom(InBuffer2_c& other, int n, bool forceStereo = false, const float* gains = nullptr);
    // Adds gain x the other's stereo content (only when it holds stereo).
    bool mixStereoFrom(InBuffer2_c& other, int n, float gain);
    // Adds the bus into two plain arrays (mono content into both).
    bool addTo(float* left, float* right, int n);
    // Stereo content becomes mono: channel 0, or (0 + 1) / 2 with average.
    bool foldToMono(bool average);
    bool copyFirstToSecond(int n);

    // dst[i] += g * src[i] and dst[i] = g * src[i], g = gains[i / 8].
    static void addWithGainSteps(float* dst, const float* src, int n, const float* gains);
    static void copyWithGainSteps(float* dst, const float* src, int n, const float* gains);

    void clearAll();
    void clearMixSlots();
    void clear();

private:
    // Channels of a signal that is added or copied into the bus; a null
    // channel is silence.
    struct Source {
        const float* ch[kMaxChannels] = {};
        Content content = Content::none;
    };

    bool allocSlots();
    void init(const char* name, int frames, int channels, const float* zeroSource, bool external, bool inputFlag,
              bool skipFlag);
    void freeSlots();
    void validate();
    int slotsInUse() const;
    bool ownsSlot(int slot) const;
    float* channel(int c) const { return slots[kChannelSlot[c]]; }
    // Valid, with no content or mono content: one load and compare of content and unusable.
    bool takesNarrowWrite() const
    {
        static_assert(static_cast<int>(Content::none) == 0 && static_cast<int>(Content::mono) == 1);
        std::uint16_t both = 0;
        std::memcpy(&both, &content, sizeof both);
        return both <= 1;
    }
    // Mono content and the access, on a bus that takesNarrowWrite: the four
    // state bytes as one store.
    void markMonoWrite(Access access)
    {
        content = Content::mono;
        unusable = false;
        lastAccess = access;
        valid = true;
    }
    void setValid(bool v)
    {
        valid = v;
        unusable = !v;
    }
    int channelsFor(Content c) const;
    // n clamped to the frames between the write position and the capacity.
    int clampFrames(int n) const;
    // End of what this block covers: the used frames or the furthest own write.
    int blockExtent() const { return std::min(frames, std::max(usedFrames, extent)); }
    void noteWritten(int n);
    void zero(float* p, int n) const;
    // An owned slot's first n frames, rounded up to whole groups of four
    // vectors (the slot's padding holds the rest; nothing beyond the block's
    // extent holds a sample). Four vectors a turn: the compiler makes a loop
    // of single vector stores a library call, and for a few frames a call
    // costs more than the stores.
    static void zeroGroups(float* p, int n)
    {
        static_assert(kSlotPadding >= 15, "four vectors from any frame below the capacity stay in the slot");
        const __m128 zero = _mm_setzero_ps();
        for (int i = 0; i < n; i += 16) {
            _mm_storeu_ps(p + i, zero);
            _mm_storeu_ps(p + i + 4, zero);
            _mm_storeu_ps(p + i + 8, zero);
            _mm_storeu_ps(p + i + 12, zero);
        }
    }
    // Channel 0's first n frames (zeroGroups).
    void zeroMono(int n) { zeroGroups(channel(0), n); }
    // beginBlock's clear and marks, on a bus that takes n-frame blocks.
    void beginTakenBlock(int n)
    {
        // Both slots' flags in one look.
        std::uint16_t touched = 0;
        static_assert(sizeof mixTouched == sizeof touched, "two one-byte flags");
        std::memcpy(&touched, mixTouched, sizeof touched);
        const bool mixClean = touched == 0;
        // A voice's written scratch bus, cleared without a call.
        if (content == Content::mono && !external && mixClean)
            zeroMono(blockExtent());
        else if (content != Content::none || !mixClean)
            clearLastBlock();
        usedFrames = n;
        extent = 0;
        content = Content::none;
        mixInUse = mix2InUse = false;
        lastAccess = kAccessNone;
        position = 0;
        begunFrames = n;
    }
    // The clearing of the last block's content and mix slots (beginBlock),
    // apart from an owned mono bus's with clean mix slots (zeroMono).
    void clearLastBlock();
    // Its general path: any content, and mix slots that may need clearing.
    void clearAnyLastBlock();
    // getMonoWrite into stereo or six-channel content (or an invalid bus).
    bool getWideMonoWrite(float*& out, bool forceChannel0);
    // The mix-slot paths of the mono write, commit and read, apart from their
    // callers' common case (no mix slot), which then needs no stack frame.
    float* beginMixWrite();
    // getStereoWrite into content already there: widened to stereo, or the
    // two mix slots of six-channel content.
    bool getFilledStereoWrite(float*& left, float*& right);
    void foldMixIntoContent();
    float* mixDownToMono();
    void zeroContent(int from, int to);
    // Widens the content to `to`, copying channel 0 (and 1) into the new channels.
    void widen(Content to);
    // Source channels of another bus in the given layout (at its write position).
    Source sourceOf(InBuffer2_c& other, Content layout);
    // Adds (or copies) the source into the bus over n frames at the write
    // position, in a layout at least as wide as minLayout.
    void mixIn(const Source& source, Content minLayout, int n, bool add, const float* gains, float gain);
    bool transfer(InBuffer2_c& other, int n, bool forceStereo, const float* gains, bool add);

    const char* name = "unnamed";
    int frames = 0;
    int usedFrames = 0;
    int position = 0;
    int extent = 0; // furthest frame written by the bus's own operations this block
    int channels = 0;
    float* slots[kSlotCount] = {};
    bool external = false;
    const float* zeroSource = nullptr;
    // The mono writes' state in four bytes in a row: content and unusable
    // (valid's opposite) are tested as one 16-bit value (at most 1: narrow
    // content on a valid bus), and a committed mono write stores all four
    // as one word.
    Content content = Content::none;
    bool unusable = true;
    std::uint8_t lastAccess = kAccessNone;
    bool valid = false;
    bool mixInUse = false;
    bool mix2InUse = false;
    bool mixTouched[2] = {true, true}; // slots 1 and 3 may hold samples (cleared to zero when not)
    bool inputFlag = false;
    bool skipFlag = false;
    // The frames of the last beginBlock while nothing has changed the bus
    // since; every change of its state or samples sets kNotBegun.
    static constexpr int kNotBegun = -1;
    int begunFrames = kNotBegun;
};
