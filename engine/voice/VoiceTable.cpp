/*
 * Keeps a fixed array of voice slots and decides which slot each note-on gets. noteOn takes a mono
 * or poly path, steals or chokes older voices found by oldest, then assign fills the slot. Every
 * state change goes through setState, which hands off to countFromFree, countFromHeld or
 * countFromSounding to keep the table's and each instrument's sounding and held counts in step,
 * then clamps that instrument's counts. Ages are unsigned differences from now(), so they survive
 * the clock wrapping. Scans run over slots 0 to slotCount - 1 in order, so ties go to the lowest
 * index.
 */
#include "engine/voice/VoiceTable.h"

#include <algorithm>

#include "engine/voice/Instrument.h"

namespace {
// Choked slots count as sounding here, unlike in findSlot and the steal searches, which take only
// held or released slots.
bool sounds(std::int32_t state)
{
    return state == VoiceTable_c::kHeld || state == VoiceTable_c::kReleased || state == VoiceTable_c::kChoked;
}

// A negative channel or kAnyChannel matches every channel, so a note-off on channel 16 or a search
// with -1 ignores the slot's channel.
bool channelMatches(int wanted, int channel)
{
    return wanted < 0 || wanted == VoiceTable_c::kAnyChannel || wanted == channel;
}
} // namespace

// A count of 0 or less still gives one slot, and more than kCapacity gives 128.
VoiceTable_c::VoiceTable_c(int slotCount, Clock clock) : clock(clock), slotCount(std::clamp(slotCount, 1, kCapacity))
{
    reset(false);
}

// Out-of-range indices go to the nearest used slot: with 8 slots, -3 reads slot 0 and 40 reads
// slot 7.
int VoiceTable_c::clampIndex(int i) const
{
    return std::clamp(i, 0, slotCount - 1);
}

void VoiceTable_c::reset(bool clearInstruments)
{
    // Covers all kCapacity slots, not only slotCount; an instrument owning several slots is simply
    // zeroed more than once.
    for (Slot& s : slots) {
        if (clearInstruments && s.instrument) {
            s.instrument->soundingCount = 0;
            s.instrument->heldCount = 0;
        }
        // A slot keeps its channel across a reset; every other field returns to its default.
        const std::int32_t channel = s.channel;
        s = Slot();
        s.channel = channel;
    }
    soundingCount = 0;
    heldCount = 0;
    // A pending findNextByOwner now answers kNoIteration.
    cursor = kNoSearch;
    ++changeCount;
}

// ---- Queries ----

void VoiceTable_c::getSlotNote(int i, NoteC_c* out) const
{
    if (!out)
        return;
    const Slot& s = slots[clampIndex(i)];
    out->key = s.key;
    out->velocity = s.velocity;
    out->channel = s.channel;
}

bool VoiceTable_c::getOwnedNote(int i, int owner, int& key) const
{
    const Slot& s = slots[clampIndex(i)];
    // On false, key is left as it was.
    if (!sounds(s.state) || s.owner != owner)
        return false;
    key = s.key;
    return true;
}

bool VoiceTable_c::getHeldNote(int i, int& owner, int& key) const
{
    owner = -1;
    key = -1;
    const Slot& s = slots[clampIndex(i)];
    if (s.state != kHeld)
        return false;
    owner = s.owner;
    key = s.key;
    return true;
}

int VoiceTable_c::findSlot(int owner, int key, int channel) const
{
    for (int i = 0; i < slotCount; ++i) {
        const Slot& s = slots[i];
        // Choked slots are skipped, so a key lookup never finds a voice cut off by a steal.
        if ((s.state == kHeld || s.state == kReleased) && s.owner == owner && s.key == key && s.channel == channel)
            return i;
    }
    return -1;
}

int VoiceTable_c::findActiveByOwner(int owner) const
{
    for (int i = 0; i < slotCount; ++i) {
        const Slot& s = slots[i];
        if ((s.state == kHeld || s.state == kReleased) && s.owner == owner)
            return i;
    }
    return -1;
}

int VoiceTable_c::findFree() const
{
    for (int i = 0; i < slotCount; ++i) {
        if (slots[i].state == kFree)
            return i;
    }
    return -1;
}

// The sounding slot started last among those a scan offers (ties: the one
// offered first).
class VoiceTable_c::NewestSearch {
public:
    // slot starts at -1, so the first offered slot with an on time always wins.
    explicit NewestSearch(std::uint32_t now) : at(now) {}
    // True when slot i is the newest so far.
    bool offer(const Slot& s, int i)
    {
        // A later slot wins only with a strictly smaller age, that is a later start. Ages are
        // unsigned: with at 5 and onTime 0xFFFFFFFE the age is 7.
        if (!s.hasOnTime || (slot >= 0 && !(at - s.onTime < age)))
            return false;
        slot = i;
        age = at - s.onTime;
        return true;
    }
    int newest() const { return slot; }

private:
    std::uint32_t at;
    int slot = -1;
    std::uint32_t age = 0;
};

int VoiceTable_c::findNewest() const
{
    NewestSearch search(now());
    for (int i = 0; i < slotCount; ++i) {
        if (slots[i].state != kFree)
            search.offer(slots[i], i);
    }
    return search.newest();
}

int VoiceTable_c::countHeldOnChannel(int channel) const
{
    int n = 0;
    for (int i = 0; i < slotCount; ++i) {
        if (slots[i].state == kHeld && channelMatches(channel, slots[i].channel))
            ++n;
    }
    return n;
}

int VoiceTable_c::findFirstByOwner(int owner, int& key)
{
    // The table-wide count decides kNothingSounds; an owner with no slots gets kIterationEnd from
    // the scan instead.
    if (soundingCount <= 0)
        return kNothingSounds;
    cursor = 0;
    return scanFromCursor(owner, key);
}

int VoiceTable_c::findNextByOwner(int owner, int& key)
{
    // After an iteration ends or a reset, cursor is kNoSearch (-2), so this answers kNoIteration
    // until findFirstByOwner starts again.
    if (cursor < -1)
        return kNoIteration;
    ++cursor;
    return scanFromCursor(owner, key);
}

int VoiceTable_c::renderOrder(int owner, int* order) const
{
    // One scan finds the owner's slots and the newest of all.
    NewestSearch search(now());
    int newestAt = -1; // the newest slot's place in order, while it is the owner's
    int count = 0;
    // Read once: the stores into order could alias them.
    const bool sounding = soundingCount > 0;
    const int slotsToScan = slotCount;
    for (int i = 0; i < slotsToScan; ++i) {
        const Slot& s = slots[i];
        if (s.state == kFree)
            continue;
        // With soundingCount at 0, no slot counts as the owner's.
        const bool owned = sounding && s.owner == owner;
        // newestAt becomes -1 whenever the newest so far is another owner's, so at the end it
        // points at the final newest only if that slot is the owner's.
        if (search.offer(s, i))
            newestAt = owned ? count : -1;
        if (owned)
            order[count++] = i;
    }
    const int newest = search.newest();
    int key = -1;
    if (newest < 0 || !getOwnedNote(newest, owner, key))
        return count;
    if (newestAt < 0)
        order[count++] = newest; // nothing else sounds
    else
        std::rotate(order + newestAt, order + newestAt + 1, order + count);
    return count;
}

int VoiceTable_c::scanFromCursor(int owner, int& key)
{
    key = -1;
    // Starts at cursor itself and matches any non-free slot, choked included; returning leaves
    // cursor on the found slot, so findNextByOwner steps past it.
    for (; cursor >= 0 && cursor < slotCount; ++cursor) {
        const Slot& s = slots[cursor];
        if (s.state != kFree && s.owner == owner) {
            key = s.key;
            return cursor;
        }
    }
    cursor = kNoSearch;
    return kIterationEnd;
}

// ---- State changes ----

void VoiceTable_c::setState(int i, int newState, Instrument_c* newOwner)
{
    // Any other value is dropped without touching counts or changeCount.
    if (newState != kFree && newState != kHeld && newState != kReleased && newState != kChoked)
        return;
    Slot& s = slots[clampIndex(i)];
    // The instrument whose counts get clamped: the old one, unless the slot becomes held, when the
    // new owner's counts are the ones that grew.
    Instrument_c* concerned = s.instrument;
    switch (s.state) {
    case kFree:
        // A release or choke of a free slot would change the state without
        // counting it, and the next free would then count it twice.
        if (newState != kHeld || !newOwner)
            return;
        countFromFree(s, newOwner);
        concerned = newOwner;
        break;
    case kHeld:
        // Held to held re-owns the slot and needs an owner to take it.
        if (newState == kHeld && !newOwner)
            return;
        countFromHeld(s, newState, newOwner);
        if (newState == kHeld)
            concerned = newOwner;
        break;
    case kReleased:
    case kChoked:
        if (newState == kHeld && !newOwner)
            return;
        countFromSounding(s, newState, newOwner);
        if (newState == kHeld)
            concerned = newOwner;
        break;
    default:
        break;
    }
    s.state = newState;
    // Bumped on every accepted change, even released to released.
    ++changeCount;
    clampCounts(concerned);
}

void VoiceTable_c::countFromFree(Slot& s, Instrument_c* newOwner)
{
    // Counted while this slot is still free: 0 means the note is the first held one on its
    // channel.
    const bool firstOnChannel = countHeldOnChannel(s.channel) == 0;
    ++soundingCount;
    ++heldCount;
    ++newOwner->soundingCount;
    ++newOwner->heldCount;
    newOwner->hasSounded = true;
    newOwner->setFirstNoteFlag(s.channel, firstOnChannel);
}

void VoiceTable_c::countFromHeld(Slot& s, int newState, Instrument_c* newOwner)
{
    Instrument_c* prev = s.instrument;
    switch (newState) {
    // The slot stays held, so the table totals stay put; only the instrument counts move from prev
    // to newOwner, netting zero when both are the same.
    case kHeld:
        if (prev) {
            --prev->soundingCount;
            --prev->heldCount;
        }
        ++newOwner->soundingCount;
        ++newOwner->heldCount;
        newOwner->hasSounded = true;
        if (newOwner != prev)
            newOwner->setFirstNoteFlag(s.channel, countHeldOnChannel(s.channel) == 1);
        break;
    case kReleased:
    case kChoked:
        // Released and choked slots still sound, so only the held counts drop.
        --heldCount;
        if (prev)
            --prev->heldCount;
        break;
    case kFree:
        --heldCount;
        --soundingCount;
        if (prev) {
            --prev->heldCount;
            --prev->soundingCount;
        }
        break;
    default:
        break;
    }
}

void VoiceTable_c::countFromSounding(Slot& s, int newState, Instrument_c* newOwner)
{
    Instrument_c* prev = s.instrument;
    // A move between released and choked changes no count.
    if (newState == kFree) {
        --soundingCount;
        if (prev)
            --prev->soundingCount;
    } else if (newState == kHeld) {
        const bool firstOnChannel = countHeldOnChannel(s.channel) == 0;
        if (prev)
            --prev->soundingCount;
        ++newOwner->soundingCount;
        newOwner->hasSounded = true;
        ++heldCount;
        ++newOwner->heldCount;
        newOwner->setFirstNoteFlag(s.channel, firstOnChannel);
    }
}

void VoiceTable_c::clampCounts(Instrument_c* instrument) const
{
    if (!instrument)
        return;
    // Sounding is kept in 0 to slotCount and held at most sounding: sounding 5 with held 7 leaves
    // held 5.
    instrument->soundingCount = std::clamp(instrument->soundingCount, 0, slotCount);
    instrument->heldCount = std::clamp(instrument->heldCount, 0, instrument->soundingCount);
}

void VoiceTable_c::assign(int owner, Instrument_c* instrument, int i, NoteC_c note)
{
    if (!instrument)
        return;
    i = clampIndex(i);
    // Cleared first; the setState below may set it again from the channel count.
    instrument->setFirstNoteFlag(note.channel, false);
    Slot& s = slots[i];
    const std::uint32_t at = now();
    s.owner = owner;
    s.key = note.key;
    s.velocity = note.velocity;
    // Stored before setState, so the first-note count there reads the new note's channel.
    s.channel = note.channel;
    s.onTime = at;
    s.hasOnTime = true;
    // Legato: another note of this owner and channel has been held for more
    // than kLegatoMs.
    std::uint32_t longestHeld = 0;
    // Keeps the longest-held other note: one started at 1000 with now at 1040 is 40 ms old, above
    // kLegatoMs, so the new note is legato; started at 1020 it is not.
    for (int j = 0; j < slotCount; ++j) {
        const Slot& o = slots[j];
        if (j != i && o.state == kHeld && o.owner == owner && o.channel == s.channel && o.hasOnTime)
            longestHeld = std::max(longestHeld, at - o.onTime);
    }
    s.legato = longestHeld > kLegatoMs;
    setState(i, kHeld, instrument);
    // Set only after setState, so the count helpers took the slot from its previous instrument as
    // prev.
    s.instrument = instrument;
    s.hasOffTime = false;
}

void VoiceTable_c::release(int i, int releaseVelocity)
{
    Slot& s = slots[clampIndex(i)];
    if (s.state == kFree)
        return;
    // Releasing an already released slot stamps a new off time, making it the youngest release for
    // the steal searches.
    s.offTime = now();
    s.hasOffTime = true;
    s.velocity = releaseVelocity;
    setState(i, kReleased, nullptr);
}

int VoiceTable_c::noteOff(int owner, NoteC_c note)
{
    for (int i = 0; i < slotCount; ++i) {
        const Slot& s = slots[i];
        // Only the lowest held match is released; a key held twice needs two note-offs.
        if (s.state == kHeld && s.owner == owner && s.key == note.key && channelMatches(note.channel, s.channel)) {
            release(i, note.velocity);
            return i;
        }
    }
    return -1;
}

void VoiceTable_c::freeSlot(int i)
{
    setState(i, kFree, nullptr);
}

void VoiceTable_c::markChoked(int i)
{
    setState(i, kChoked, nullptr);
}

// ---- Stealing and allocation ----

int VoiceTable_c::oldest(int state, int owner, int key, int channel, std::uint32_t at) const
{
    int found = -1;
    std::uint32_t oldestAge = 0;
    for (int i = 0; i < slotCount; ++i) {
        const Slot& s = slots[i];
        // Callers pass only held or released, so choked slots never match.
        if (s.state != state || (owner >= 0 && s.owner != owner) || (key >= 0 && s.key != key) ||
            !channelMatches(channel, s.channel))
            continue;
        // Released slots age from their release, held ones from their start; a slot without that
        // time is skipped.
        const bool hasTime = state == kReleased ? s.hasOffTime : s.hasOnTime;
        if (!hasTime)
            continue;
        const std::uint32_t age = at - (state == kReleased ? s.offTime : s.onTime);
        // Strictly older only: among equal times the lowest index wins.
        if (found < 0 || age > oldestAge) {
            found = i;
            oldestAge = age;
        }
    }
    return found;
}

int VoiceTable_c::stealOldestOfOwner(int owner, bool free)
{
    const std::uint32_t at = now();
    int slot = oldest(kReleased, owner, -1, -1, at);
    if (slot < 0)
        slot = oldest(kHeld, owner, -1, -1, at);
    if (free && slot >= 0)
        freeSlot(slot);
    return slot;
}

int VoiceTable_c::findStealVictim(int owner, int key, int channel)
{
    struct Pass {
        State state;
        bool ownOwner;
        bool ownKey;
        bool ownChannel;
    };
    // Narrowest first: the owner's released slots on the same key and channel, then any key on
    // that channel, then the same two for held slots; the last two take any released, then any
    // held slot of any owner and channel.
    static constexpr Pass kPasses[] = {
        {kReleased, true, true, true}, {kReleased, true, false, true},   {kHeld, true, true, true},
        {kHeld, true, false, true},    {kReleased, false, false, false}, {kHeld, false, false, false},
    };
    static_assert(sizeof(kPasses) / sizeof(kPasses[0]) == 6);
    const std::uint32_t at = now();
    for (const Pass& p : kPasses) {
        const int slot = oldest(p.state, p.ownOwner ? owner : -1, p.ownKey ? key : -1, p.ownChannel ? channel : -1, at);
        if (slot >= 0)
            return slot;
    }
    return -1;
}

void VoiceTable_c::chokeOldest(int owner, Instrument_c* instrument)
{
    const int slot = stealOldestOfOwner(owner, false);
    if (slot >= 0)
        instrument->chokeSlot(slot);
}

int VoiceTable_c::noteOnPoly(int owner, Instrument_c* instrument)
{
    const int limit = instrument->getVoiceLimit();
    for (int pass = 0; pass < kMaxStealPasses; ++pass) {
        // Steals while the instrument sounds at least twice its limit or the table is full: with
        // limit 4 and 9 voices sounding, two passes run and leave 7.
        if (instrument->soundingCount < 2 * limit && soundingCount < slotCount)
            break;
        const int slot = stealOldestOfOwner(owner, true);
        // Nothing of this owner left to steal; findFree may then give -1 and the note is dropped.
        if (slot < 0)
            break;
        instrument->recordStolenSlot(slot, slots[slot].key);
    }
    // At or above the limit, one more voice is choked rather than freed.
    if (instrument->soundingCount >= limit)
        chokeOldest(owner, instrument);
    return findFree();
}

int VoiceTable_c::noteOnMono(int owner, Instrument_c* instrument, const NoteC_c& note, bool& takenOver)
{
    // With a key held, the note takes over a sounding slot and takenOver stays true; the last two
    // passes may pick another owner's slot.
    if (instrument->heldCount > 0) {
        const int slot = findStealVictim(owner, note.key, note.channel);
        if (slot >= 0)
            instrument->recordStolenSlot(slot, slots[slot].key);
        return slot;
    }
    // Voices only releasing or choked: the oldest is choked and the note starts fresh in a free
    // slot.
    if (instrument->soundingCount > 0)
        chokeOldest(owner, instrument);
    takenOver = false;
    return findFree();
}

int VoiceTable_c::noteOn(int owner, Instrument_c* instrument, NoteC_c note, bool& takenOver)
{
    if (!instrument)
        return -1;
    // Left true only by the mono take-over return.
    takenOver = true;
    int slot;
    if (instrument->isMono()) {
        slot = noteOnMono(owner, instrument, note, takenOver);
    } else {
        slot = noteOnPoly(owner, instrument);
        takenOver = false;
    }
    if (slot >= 0)
        assign(owner, instrument, slot, note);
    return slot;
}
