/*
 * Implements the bus declared in InBuffer2.h. Set-up allocates the slots a bus owns (every slot in
 * use when owned, only the mix slots when external) and validate marks the bus usable only when
 * every owned slot and channel pointer exists. Writers get pointers at the write position and must
 * commit before the next plain write; commits fold any mix slot into the content channels.
 * Bus-to-bus calls go through transfer, sourceOf and mixIn, which widen the content to the widest
 * layout involved. Nearly every call sets begunFrames to kNotBegun, so beginBlock skips its clear
 * only on a bus left untouched since its last block began.
 */
#include "engine/voice/InBuffer2.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr float kZeros[InBuffer2_c::kZeroBlockFrames] = {};

int contentRank(InBuffer2_c::Content c)
{
    return static_cast<int>(c);
}

InBuffer2_c::Content wider(InBuffer2_c::Content a, InBuffer2_c::Content b)
{
    return contentRank(a) >= contentRank(b) ? a : b;
}

// The negated compare makes a NaN sample count as outside the limit, so NaN data is never skipped
// as silence.
bool allWithin(const float* data, int n, float limit)
{
    for (int i = 0; i < n; ++i) {
        if (!(std::fabs(data[i]) <= limit))
            return false;
    }
    return true;
}

void addInto(float* dst, const float* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] += src[i];
}

} // namespace

const float* InBuffer2_c::zeroBlock()
{
    return kZeros;
}

InBuffer2_c::InBuffer2_c() = default;

InBuffer2_c::~InBuffer2_c()
{
    freeSlots();
}

// ---------------------------------------------------------------------------
// Set-up

void InBuffer2_c::initOwned(const char* busName, int frameCount, int channelCount, const float* zeros, bool input,
                            bool skip)
{
    init(busName, frameCount, channelCount, zeros, false, input, skip);
}

void InBuffer2_c::initExternal(const char* busName, int frameCount, int channelCount, const float* zeros)
{
    init(busName, frameCount, channelCount, zeros, true, false, true);
}

void InBuffer2_c::init(const char* busName, int frameCount, int channelCount, const float* zeros, bool isExternal,
                       bool input, bool skip)
{
    // Bad arguments return before anything changes, so the bus keeps its earlier set-up.
    if (frameCount <= 0 || channelCount < 1 || channelCount > kMaxChannels || zeros == nullptr)
        return;
    // Freeing must come before channels and external are overwritten: ownsSlot reads them, so
    // freeing afterwards would pick the slots of the new layout.
    freeSlots();
    name = busName != nullptr ? busName : "unnamed";
    frames = frameCount;
    usedFrames = frameCount;
    channels = channelCount;
    zeroSource = zeros;
    external = isExternal;
    inputFlag = input;
    skipFlag = skip;
    // allocSlots' result is not checked here; validate then finds any slot it failed to allocate
    // and leaves the bus invalid.
    allocSlots();
    validate();
    clearAll();
}

void InBuffer2_c::setChannelPointers(float* const* pointers)
{
    // The array must hold one pointer per channel; the bus becomes valid only if all of them are
    // non-null.
    if (pointers == nullptr || !external)
        return;
    begunFrames = kNotBegun;
    for (int c = 0; c < channels; ++c)
        slots[kChannelSlot[c]] = pointers[c];
    validate();
}

// Keeps name and channel count, but the samples are lost: the slots are reallocated and zeroed.
void InBuffer2_c::resize(int frameCount)
{
    if (!valid || frameCount <= 0)
        return;
    freeSlots();
    frames = frameCount;
    usedFrames = frameCount;
    allocSlots();
    validate();
    clearAll();
}

// Counts the low slots a layout occupies. Mono uses slot 0 only (no mix slot), stereo slots 0 to 2
// (channels in 0 and 2, mix in 1), six channels all eight; three channels give 5, slots 0 to 4.
int InBuffer2_c::slotsInUse() const
{
    if (channels <= 1)
        return 1;
    if (channels == 2)
        return 3;
    return channels + 2;
}

bool InBuffer2_c::ownsSlot(int slot) const
{
    if (slot >= slotsInUse())
        return false;
    // An external bus owns only its mix slots, so freeSlots never deletes the channel pointers it
    // was given.
    return !external || slot == kMixSlot || slot == kMixSlot2;
}

bool InBuffer2_c::allocSlots()
{
    bool all = true;
    for (int s = 0; s < kSlotCount; ++s) {
        if (!ownsSlot(s))
            continue;
        // Each slot gets kSlotPadding extra floats for zeroGroups' rounding; nothrow leaves a
        // failed slot null and the loop still tries the rest.
        slots[s] = new (std::nothrow) float[static_cast<std::size_t>(frames) + kSlotPadding];
        all = all && slots[s] != nullptr;
    }
    return all;
}

void InBuffer2_c::freeSlots()
{
    for (int s = 0; s < kSlotCount; ++s) {
        if (ownsSlot(s))
            delete[] slots[s];
        slots[s] = nullptr;
    }
    setValid(false);
}

void InBuffer2_c::validate()
{
    // Checks owned slots first, then every channel pointer, which covers an external bus's
    // pointers from setChannelPointers.
    bool allThere = frames > 0 && channels > 0 && zeroSource != nullptr;
    for (int s = 0; s < kSlotCount && allThere; ++s) {
        if (ownsSlot(s) && slots[s] == nullptr)
            allThere = false;
    }
    for (int c = 0; c < channels && allThere; ++c) {
        if (channel(c) == nullptr)
            allThere = false;
    }
    setValid(allThere);
}

// The same +0.0 bits as copies of the zero block, in one library fill
// instead of a copy loop.
void InBuffer2_c::zero(float* p, int n) const
{
    if (n > 0)
        std::fill_n(p, n, 0.0f);
}

// Zeroes whole slots, padding included, and clears mixTouched only when that zeroing ran;
// usedFrames is left as it was.
void InBuffer2_c::clearAll()
{
    begunFrames = kNotBegun;
    if (zeroSource != nullptr) {
        for (int s = 0; s < kSlotCount; ++s) {
            if (ownsSlot(s) && slots[s] != nullptr)
                zero(slots[s], frames + kSlotPadding);
        }
        mixTouched[0] = mixTouched[1] = false;
    }
    content = Content::none;
    mixInUse = mix2InUse = false;
    lastAccess = kAccessNone;
    position = 0;
    extent = 0;
}

void InBuffer2_c::clearMixSlots()
{
    if (!valid)
        return;
    begunFrames = kNotBegun;
    // Only a slot handed out since it was last cleared can hold anything.
    for (int m = 0; m < 2; ++m) {
        const int s = m == 0 ? kMixSlot : kMixSlot2;
        if (mixTouched[m] && ownsSlot(s)) {
            zero(slots[s], blockExtent());
            mixTouched[m] = false;
        }
    }
    mixInUse = mix2InUse = false;
}

void InBuffer2_c::clear()
{
    if (!valid)
        return;
    begunFrames = kNotBegun;
    if (!external && content != Content::none)
        zeroContent(0, blockExtent());
    clearMixSlots();
    content = Content::none;
    lastAccess = kAccessNone;
}

// ---------------------------------------------------------------------------
// Frames and positions

int InBuffer2_c::clampFrames(int n) const
{
    // With frames 64 and position 60, n 10 gives 4 and n -3 gives 0.
    return std::clamp(n, 0, std::max(0, frames - position));
}

void InBuffer2_c::noteWritten(int n)
{
    extent = std::max(extent, position + n);
}

// Stereo on a one-channel bus counts 1, so loops over content channels never index a channel the
// bus lacks.
int InBuffer2_c::channelsFor(Content c) const
{
    switch (c) {
    case Content::none:
        return 0;
    case Content::mono:
        return 1;
    case Content::stereo:
        return std::min(channels, 2);
    case Content::six:
        return channels;
    }
    return 0;
}

void InBuffer2_c::zeroContent(int from, int to)
{
    const int count = channelsFor(content);
    for (int c = 0; c < count; ++c)
        zero(channel(c) + from, to - from);
}

// What clear() would do, without its calls for a bus that holds nothing.
void InBuffer2_c::clearLastBlock()
{
    // The effect buses' every piece: owned stereo content, clean mix slots.
    std::uint16_t touched = 0;
    // Reads both one-byte flags as a single 16-bit value; zero means neither mix slot needs
    // clearing.
    std::memcpy(&touched, mixTouched, sizeof touched);
    if (content == Content::stereo && touched == 0 && !external && channels >= 2) {
        const int end = blockExtent();
        zeroGroups(channel(0), end);
        zeroGroups(channel(1), end);
        return;
    }
    clearAnyLastBlock();
}

// Out of line: the fast path above then needs no stack frame.
[[gnu::noinline]] void InBuffer2_c::clearAnyLastBlock()
{
    if (!external && content != Content::none) {
        const int end = blockExtent();
        const int count = channelsFor(content);
        for (int c = 0; c < count; ++c)
            zeroGroups(channel(c), end);
    }
    if (mixTouched[0] || mixTouched[1])
        clearMixSlots();
}

void InBuffer2_c::markWrittenWithin(int written)
{
    // Only shrinks usedFrames: with 64 used, written 20 leaves 20, so the next clear covers
    // max(20, extent) frames; a negative value or one at or above usedFrames is ignored.
    if (written < 0 || written >= usedFrames)
        return;
    begunFrames = kNotBegun;
    usedFrames = written;
}

void InBuffer2_c::advance(int n)
{
    // An owned input or skip bus keeps its position; an external bus always moves, clamped to
    // 0..frames.
    if (!external && (inputFlag || skipFlag))
        return;
    begunFrames = kNotBegun;
    position = std::clamp(position + n, 0, frames);
}

void InBuffer2_c::resetPosition()
{
    begunFrames = kNotBegun;
    position = 0;
}

// Copies run over frames 0..blockExtent, not from the position. Mono to six copies 0 to 1 first,
// then 0 to 4 and 1 to 5, and zeroes 2 and 3; from no content only the mark changes.
void InBuffer2_c::widen(Content to)
{
    begunFrames = kNotBegun;
    if (contentRank(to) <= contentRank(content))
        return;
    const int end = blockExtent();
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(end);
    if (content == Content::none) {
        content = to;
        return;
    }
    if (to == Content::stereo) {
        std::memcpy(channel(1), channel(0), bytes);
    } else {
        if (content == Content::mono)
            std::memcpy(channel(1), channel(0), bytes);
        std::memcpy(channel(4), channel(0), bytes);
        std::memcpy(channel(5), channel(1), bytes);
        zero(channel(2), end);
        zero(channel(3), end);
    }
    content = to;
}

// ---------------------------------------------------------------------------
// Writing

bool InBuffer2_c::getWideMonoWrite(float*& out, bool forceChannel0)
{
    if (!valid)
        return false;
    begunFrames = kNotBegun;
    // An external bus can take a forced mono write straight into channel 0; otherwise wide content
    // is written through the mix slot and folded in by commitMono.
    if (forceChannel0 && external)
        out = channel(0) + position;
    else
        out = beginMixWrite();
    lastAccess = kAccessMono;
    return true;
}

float* InBuffer2_c::beginMixWrite()
{
    begunFrames = kNotBegun;
    // The first mix write since the slot was freed zeroes it from the position to the extent, e.g.
    // 48 frames at position 16 with extent 64; later writes before the commit add to what is
    // there.
    if (!mixInUse)
        zero(slots[kMixSlot] + position, blockExtent() - std::min(position, blockExtent()));
    mixInUse = true;
    mixTouched[0] = true;
    return slots[kMixSlot] + position;
}

bool InBuffer2_c::getStereoWrite(float*& left, float*& right)
{
    if (!valid || channels < 2)
        return false;
    begunFrames = kNotBegun;
    lastAccess = kAccessStereo;
    if (content != Content::none)
        return getFilledStereoWrite(left, right);
    // An empty block becomes stereo without a copy (widen's first case).
    content = Content::stereo;
    left = channel(0) + position;
    right = channel(1) + position;
    return true;
}

[[gnu::noinline]] bool InBuffer2_c::getFilledStereoWrite(float*& left, float*& right)
{
    // Six-channel content is not widened down: the two mix slots collect left and right, and
    // commitStereo adds them into channels 0 and 4 and 1 and 5.
    if (content == Content::six) {
        const int from = std::min(position, blockExtent());
        if (!mixInUse)
            zero(slots[kMixSlot] + from, blockExtent() - from);
        if (!mix2InUse)
            zero(slots[kMixSlot2] + from, blockExtent() - from);
        mixInUse = mix2InUse = true;
        mixTouched[0] = mixTouched[1] = true;
        left = slots[kMixSlot] + position;
        right = slots[kMixSlot2] + position;
    } else {
        widen(Content::stereo);
        left = channel(0) + position;
        right = channel(1) + position;
    }
    return true;
}

bool InBuffer2_c::getSixWrite(float* out[kMaxChannels])
{
    if (!valid || channels < kMaxChannels)
        return false;
    begunFrames = kNotBegun;
    widen(Content::six);
    for (int c = 0; c < kMaxChannels; ++c)
        out[c] = channel(c) + position;
    lastAccess = kAccessSix;
    return true;
}

// Every content channel gets the mono write; into stereo content both channels receive it.
void InBuffer2_c::foldMixIntoContent()
{
    const int from = std::min(position, blockExtent());
    const int n = blockExtent() - from;
    const float* mix = slots[kMixSlot] + from;
    for (int c = 0; c < channelsFor(content); ++c)
        addInto(channel(c) + from, mix, n);
    mixInUse = false;
}

void InBuffer2_c::commitStereo()
{
    if (!valid)
        return;
    begunFrames = kNotBegun;
    if (content == Content::six && mixInUse && mix2InUse) {
        const int from = std::min(position, blockExtent());
        const int n = blockExtent() - from;
        addInto(channel(0) + from, slots[kMixSlot] + from, n);
        addInto(channel(4) + from, slots[kMixSlot] + from, n);
        addInto(channel(1) + from, slots[kMixSlot2] + from, n);
        addInto(channel(5) + from, slots[kMixSlot2] + from, n);
        mixInUse = mix2InUse = false;
    } else if (channels >= 2 && contentRank(content) < contentRank(Content::stereo)) {
        widen(Content::stereo);
    }
    lastAccess = kAccessCommitted;
}

void InBuffer2_c::markSix()
{
    if (!valid || channels < kMaxChannels)
        return;
    begunFrames = kNotBegun;
    content = Content::six;
    lastAccess = kAccessCommitted;
}

bool InBuffer2_c::writeMono(const float* data, int n)
{
    // Refused while a get...Write is pending, since a plain write would land under a mix slot that
    // has not been folded in yet.
    if (!valid || data == nullptr || (lastAccess != kAccessNone && lastAccess != kAccessCommitted))
        return false;
    n = clampFrames(n);
    // Silent data returns true without touching the bus, so its content stays as it was.
    if (allWithin(data, n, kWriteSilence))
        return true;
    Source source;
    source.ch[0] = data;
    source.content = Content::mono;
    mixIn(source, Content::mono, n, true, nullptr, 1.0f);
    return true;
}

bool InBuffer2_c::writeStereo(const float* left, const float* right, int n)
{
    if (!valid || channels < 2 || left == nullptr || right == nullptr ||
        (lastAccess != kAccessNone && lastAccess != kAccessCommitted))
        return false;
    n = clampFrames(n);
    if (allWithin(left, n, kWriteSilence) && allWithin(right, n, kWriteSilence))
        return true;
    Source source;
    source.ch[0] = left;
    source.ch[1] = right;
    source.content = Content::stereo;
    mixIn(source, Content::stereo, n, true, nullptr, 1.0f);
    return true;
}

// ---------------------------------------------------------------------------
// Reading

float* InBuffer2_c::mixDownToMono()
{
    begunFrames = kNotBegun;
    const int from = std::min(position, blockExtent());
    const float* a = channel(0);
    const float* b = channel(1);
    float* mix = slots[kMixSlot];
    mixTouched[0] = true;
    // Only channels 0 and 1 are averaged, whatever the content; the result is left in the mix slot
    // and marks it touched.
    for (int i = from; i < blockExtent(); ++i)
        mix[i] = (a[i] + b[i]) * 0.5f;
    return mix + position;
}

bool InBuffer2_c::getStereoRead(float*& left, float*& right)
{
    if (!valid || content == Content::six)
        return false;
    // Mono content or a one-channel bus gives both pointers to channel 0; empty content on a wider
    // bus reads channels 0 and 1 as they are.
    if (content == Content::mono || channels < 2) {
        left = right = channel(0) + position;
        return true;
    }
    left = channel(0) + position;
    right = channel(1) + position;
    return true;
}

bool InBuffer2_c::getSixRead(float* out[kMaxChannels])
{
    if (!valid || channels < kMaxChannels)
        return false;
    static constexpr int kFromMono[kMaxChannels] = {0, 0, 2, 3, 0, 0};
    static constexpr int kFromStereo[kMaxChannels] = {0, 1, 2, 3, 0, 1};
    static constexpr int kFromSix[kMaxChannels] = {0, 1, 2, 3, 4, 5};
    // Empty content takes the stereo map; channels 2 and 3 read their own slots in every case.
    const int* map = content == Content::mono ? kFromMono : content == Content::six ? kFromSix : kFromStereo;
    for (int c = 0; c < kMaxChannels; ++c)
        out[c] = channel(map[c]) + position;
    return true;
}

bool InBuffer2_c::isSilent() const
{
    if (!valid)
        return true;
    for (int c = 0; c < channelsFor(content); ++c) {
        // Scans from frame 0 through usedFrames, not from the position; empty content counts as
        // silent.
        if (!allWithin(channel(c), usedFrames, kSilence))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Bus to bus

void InBuffer2_c::mixIn(const Source& source, Content minLayout, int n, bool add, const float* gains, float gain)
{
    begunFrames = kNotBegun;
    // Example: a stereo source into a six-channel bus with mono content gives stereo; widen copies
    // channel 0 into 1, then left adds into 0 and right into 1.
    Content layout = wider(wider(minLayout, source.content), content);
    if (channels < kMaxChannels && layout == Content::six)
        layout = Content::stereo;
    if (channels < 2)
        layout = Content::mono;

    // The source's channels spread over the layout: a mono source feeds
    // channels 0, 1, 4, 5; a stereo source 0, 4 and 1, 5; channels 2 and 3
    // get only a six-channel source's own.
    const float* ch[kMaxChannels] = {};
    static constexpr int kFromMono[kMaxChannels] = {0, 0, -1, -1, 0, 0};
    static constexpr int kFromStereo[kMaxChannels] = {0, 1, -1, -1, 0, 1};
    static constexpr int kFromSix[kMaxChannels] = {0, 1, 2, 3, 4, 5};
    const int* map = source.content == Content::mono  ? kFromMono
                     : source.content == Content::six ? kFromSix
                                                      : kFromStereo;
    for (int c = 0; c < kMaxChannels; ++c)
        ch[c] = map[c] >= 0 ? source.ch[map[c]] : nullptr;

    // A bus with no content is copied into even when adding, so stale samples never add in.
    const bool copy = !add || content == Content::none;
    widen(layout);
    content = layout;
    for (int c = 0; c < channelsFor(layout); ++c) {
        float* dst = channel(c) + position;
        const float* src = ch[c];
        if (src == nullptr) {
            // A channel the source lacks is zeroed only when copying; when adding it keeps its
            // samples.
            if (copy)
                zero(dst, n);
        } else if (gains != nullptr) {
            if (copy)
                copyWithGainSteps(dst, src, n, gains);
            else
                addWithGainSteps(dst, src, n, gains);
        } else if (copy) {
            for (int i = 0; i < n; ++i)
                dst[i] = gain * src[i];
        } else {
            for (int i = 0; i < n; ++i)
                dst[i] += gain * src[i];
        }
    }
    noteWritten(n);
    lastAccess = kAccessCommitted;
}

InBuffer2_c::Source InBuffer2_c::sourceOf(InBuffer2_c& other, Content layout)
{
    Source source;
    if (other.content == Content::none)
        return source;
    // A wide bus read as mono gives its mix-down, which writes the other bus's mix slot.
    if (layout == Content::mono && other.content != Content::mono) {
        float* mix = nullptr;
        other.getMonoRead(mix, true);
        source.ch[0] = mix;
        source.content = Content::mono;
        return source;
    }
    // Six-channel content read as stereo offers only its first two channels.
    source.content = layout == Content::stereo && other.content == Content::six ? Content::stereo : other.content;
    for (int c = 0; c < other.channelsFor(source.content); ++c)
        source.ch[c] = other.channel(c) + other.position;
    return source;
}

bool InBuffer2_c::transfer(InBuffer2_c& other, int n, bool forceStereo, const float* gains, bool add)
{
    if (!valid || !other.valid)
        return false;
    // n is the smaller room of the two buses from their write positions.
    n = std::min(clampFrames(n), other.clampFrames(n));
    if (other.content == Content::none) {
        // An empty source adds nothing, but a copy clears this bus's content over those frames.
        if (!add && content != Content::none)
            zeroContent(position, position + n);
        return true;
    }
    Content layout = wider(wider(other.content, forceStereo ? Content::stereo : Content::mono), content);
    if (channels < kMaxChannels && layout == Content::six)
        layout = Content::stereo;
    if (channels < 2)
        layout = Content::mono;
    mixIn(sourceOf(other, layout), layout, n, add, gains, 1.0f);
    return true;
}

bool InBuffer2_c::addFrom(InBuffer2_c& other, int n, bool forceStereo, const float* gains)
{
    return transfer(other, n, forceStereo, gains, true);
}

bool InBuffer2_c::copyFrom(InBuffer2_c& other, int n, bool forceStereo, const float* gains)
{
    return transfer(other, n, forceStereo, gains, false);
}

bool InBuffer2_c::mixStereoFrom(InBuffer2_c& other, int n, float gain)
{
    if (!valid || !other.valid || channels < 2 || other.content != Content::stereo)
        return false;
    n = std::min(clampFrames(n), other.clampFrames(n));
    Source source;
    source.ch[0] = other.channel(0) + other.position;
    source.ch[1] = other.channel(1) + other.position;
    source.content = Content::stereo;
    mixIn(source, Content::stereo, n, true, nullptr, gain);
    return true;
}

bool InBuffer2_c::addTo(float* left, float* right, int n)
{
    if (!valid || left == nullptr || right == nullptr)
        return false;
    n = clampFrames(n);
    if (content == Content::none)
        return true;
    const float* l = channel(0) + position;
    // Mono content, or a one-channel bus, adds channel 0 into both arrays.
    const float* r = content == Content::mono || channels < 2 ? l : channel(1) + position;
    addInto(left, l, n);
    addInto(right, r, n);
    return true;
}

bool InBuffer2_c::foldToMono(bool average)
{
    if (!valid || content != Content::stereo)
        return false;
    begunFrames = kNotBegun;
    const int end = blockExtent();
    float* a = channel(0);
    const float* b = channel(1);
    if (average) {
        for (int i = 0; i < end; ++i)
            a[i] = (a[i] + b[i]) * 0.5f;
    }
    content = Content::mono;
    // Without average channel 0 is kept as it is; channel 1 and the mix slot are zeroed over the
    // extent either way.
    zero(slots[kMixSlot], end);
    zero(channel(1), end);
    mixInUse = false;
    return true;
}

bool InBuffer2_c::copyFirstToSecond(int n)
{
    if (!valid || channels < 2)
        return false;
    begunFrames = kNotBegun;
    n = clampFrames(n);
    // Content stays as it was, so on a mono-content bus the copy is not read back as stereo.
    std::memcpy(channel(1) + position, channel(0) + position, sizeof(float) * static_cast<std::size_t>(n));
    noteWritten(n);
    return true;
}

void InBuffer2_c::addWithGainSteps(float* dst, const float* src, int n, const float* gains)
{
    // Gains step every 8 frames: frame 17 uses gains[2], so n frames need (n + 7) / 8 gains.
    for (int i = 0; i < n; ++i)
        dst[i] += gains[i >> 3] * src[i];
}

void InBuffer2_c::copyWithGainSteps(float* dst, const float* src, int n, const float* gains)
{
    for (int i = 0; i < n; ++i)
        dst[i] = gains[i >> 3] * src[i];
}
