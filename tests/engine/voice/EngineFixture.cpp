/*
 * Implements the EngineFixture host around MorvaEngine_c. The constructor builds the audio graph
 * with this object as module host and row table, fills the settings, routes instance 0 through the
 * patch bay and starts the instrument. Tests then queue MIDI with midi() and pull audio through
 * render(), which splits the request into renderBlock calls. Rows added through addModuleRow feed
 * both the patch bay and notifyParaChange, which passes each change to the whole row. The voice
 * forwarders keep the VoiceTable_c slots and the engine's voices in step.
 */
#include "engine/voice/EngineFixture.h"

#include <algorithm>

#include "foundation/FloatMode.h"
#include "framework/ParaSet.h"

namespace enginetest {

namespace {
// Marks an instrument setting that was never stored, so getInstrumentSetting hands back the
// caller's fallback.
constexpr int kNotKept = -1000;
constexpr int kVelCurveLinear = 9;
constexpr int kAtSourcePressure = 1;
constexpr std::uint32_t kClockStart = 1000;
} // namespace

// Static because the slot table reads it through the plain function readClock. Each constructor
// resets it, so every fixture starts at the same time.
std::uint32_t EngineFixture::clockNow = 0;

EngineFixture::EngineFixture(float sampleRate, const TuningTable_i* tuning) : rate(sampleRate)
{
    clockNow = kClockStart;
    rows.reserve(kMaxRows);
    systemSettings.fill(0);
    systemSettings[kSysVelCurve] = kVelCurveLinear;
    systemSettings[kSysAtSource] = kAtSourcePressure;
    // Every instrument setting starts as not kept.
    instrumentSettings.fill(kNotKept);
    outL.assign(kMaxBlock, 0.0f);
    outR.assign(kMaxBlock, 0.0f);
    // The graph is built for blocks of at most kMaxBlock frames, which is why render clamps its
    // block size to that value.
    eng.buildAudioGraph(this, *this, bay, tuning, kMaxBlock);
    // The instrument and every voice share one guard, which is true only while renderBlock
    // processes a block.
    eng.instrument.setBlockGuard(&blockGuard);
    for (int i = 0; i < MorvaEngine_c::kVoices; ++i)
        eng.voice(i).setBlockGuard(&blockGuard);
    eng.setSampleRate(rate);
    // Program parameters are applied and instance 0 is routed before the instrument is reset and
    // started.
    eng.applyProgramPara(0, -1);
    bay.routeAll(0);
    eng.instrument.reset();
    eng.instrument.start();
}

EngineFixture::~EngineFixture() = default;

// ---- Rendering ----

void EngineFixture::midi(int frame, int status, int data1, int data2)
{
    // Arguments are truncated to 8 bits, so a value of 256 arrives as 0.
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
                                   static_cast<std::uint8_t>(data2)};
    eng.instrument.queueMidi(frame, bytes);
}

void EngineFixture::renderBlock(float* left, float* right, int frames)
{
    // Zeroed first, so a block with no work still hands the caller silence.
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    float* const outputs[2] = {left, right};
    // Flush-to-zero holds for this scope only, which covers every engine call of the block.
    ScopedFlushToZero ftz;
    eng.beginOutputBlock(outputs, frames);
    // As the plug-in renders a block with work: one guard and one wave-read
    // bracket for all of it.
    if (eng.instrument.hasBlockWork()) {
        blockGuard.store(true);
        eng.beginMixReads();
        eng.instrument.processBlock(frames);
        eng.endMixReads();
        blockGuard.store(false);
    }
    renderedFrames += frames;
    // Derived from the total frame count rather than summed per block, so rounding does not
    // accumulate. At 44100 Hz, 44100 frames give 1000 + 1000 = 2000 ms.
    clockNow = kClockStart + static_cast<std::uint32_t>(renderedFrames * 1000.0 / rate);
}

StereoSignal EngineFixture::render(int frames, int blockFrames, const std::function<void(int)>& afterBlock)
{
    StereoSignal out;
    // For zero or negative frames nothing is reserved, the loop does not run, and empty signals
    // come back.
    out.left.reserve(static_cast<std::size_t>(std::max(frames, 0)));
    out.right.reserve(static_cast<std::size_t>(std::max(frames, 0)));
    // Keeps blocks within outL and outR. For example, 150 frames in blocks of 64 render 64, 64 and
    // 22.
    blockFrames = std::clamp(blockFrames, 1, kMaxBlock);
    for (int done = 0; done < frames;) {
        const int n = std::min(blockFrames, frames - done);
        renderBlock(outL.data(), outR.data(), n);
        out.left.insert(out.left.end(), outL.begin(), outL.begin() + n);
        out.right.insert(out.right.end(), outR.begin(), outR.begin() + n);
        done += n;
        // afterBlock receives the running total, e.g. 64, 128, then 150.
        if (afterBlock)
            afterBlock(done);
    }
    return out;
}

// ---- Parameters ----

void EngineFixture::setGlobal(int para, int value)
{
    eng.globals.setValue(0, para, value);
    // The value is stored in set 0 first, and then the engine applies that one parameter.
    eng.applyProgramPara(0, para);
}

void EngineFixture::setModule(int module, int para, int value)
{
    // Written through voice 0's module instance only.
    eng.voice(0).getModule(module)->setValue(0, para, value);
}

void EngineFixture::setWaveSet(int osc, int para, int value)
{
    eng.waveSets[osc].setValue(0, para, value);
}

void EngineFixture::setChorus(int para, int value)
{
    eng.chorus.setValue(0, para, value);
}

void EngineFixture::setMatrixRow(int row, int source, float amount, int destination)
{
    setGlobal(MorvaGlo_c::kModSource + row - 1, source);
    // Rows are 1-based, so row 1 writes kModSource itself. The amount is stored in
    // ten-thousandths, rounded half away from zero: 0.25 gives 2500.5, truncated to 2500, and
    // -0.25 gives -2500.
    setGlobal(MorvaGlo_c::kModAmount + row - 1, static_cast<int>(amount * 10000.0f + (amount < 0 ? -0.5f : 0.5f)));
    setGlobal(MorvaGlo_c::kModDest + row - 1, destination);
}

void EngineFixture::plainSine()
{
    for (int osc = 0; osc < 2; ++osc) {
        setWaveSet(osc, WaveROM3C_c::kWave1, 0);
        setWaveSet(osc, WaveROM3C_c::kWave2, 0);
    }
    setChorus(Chorus1_c::kWet, 0);
}

// ---- Module rows ----

int EngineFixture::addModuleRow(Part_c* const* modules, int count)
{
    // Gives -1 when kMaxRows rows exist or the input is null or empty; otherwise gives the index
    // of the new row.
    if (static_cast<int>(rows.size()) >= kMaxRows || modules == nullptr || count <= 0)
        return -1;
    // Only the pointers are copied; the modules stay with the caller.
    rows.push_back(Row{std::vector<Part_c*>(modules, modules + count)});
    return static_cast<int>(rows.size()) - 1;
}

int EngineFixture::getRowSize(int row) const
{
    return row >= 0 && row < static_cast<int>(rows.size()) ? static_cast<int>(rows[row].modules.size()) : 0;
}

Part_c* EngineFixture::getRowModule(int row, int i) const
{
    if (i < 0 || i >= getRowSize(row))
        return nullptr;
    return rows[row].modules[static_cast<std::size_t>(i)];
}

int EngineFixture::rowOf(const Part_c* part) const
{
    // Linear search in which the first row holding the part wins; -1 when no row holds it.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (const Part_c* m : rows[r].modules)
            if (m == part)
                return static_cast<int>(r);
    return -1;
}

void EngineFixture::routeEvent(Part_c* part, int instance)
{
    bay.routeModule(part, instance);
}

void EngineFixture::notifyParaChange(int code, int set, Part_c* part, int para)
{
    const int row = rowOf(part);
    // A module that is in no row is updated alone.
    if (row < 0) {
        part->update(code, set, para);
        return;
    }
    // A change reaches every module of the row, the changed part included.
    for (Part_c* m : rows[static_cast<std::size_t>(row)].modules)
        m->update(code, set, para);
}

// ---- Settings ----

int EngineFixture::getSystemSetting(int para) const
{
    // Indexes outside the array read as 0.
    return para >= 0 && para < static_cast<int>(systemSettings.size()) ? systemSettings[para] : 0;
}

void EngineFixture::setInstrumentSetting(int instrument, int para, int value)
{
    // Only instrument 0 is stored; settings for other instruments are dropped.
    if (instrument == 0 && para >= 0 && para < static_cast<int>(instrumentSettings.size()))
        instrumentSettings[para] = value;
}

int EngineFixture::getInstrumentSetting(int instrument, int para, int fallback) const
{
    if (instrument != 0 || para < 0 || para >= static_cast<int>(instrumentSettings.size()))
        return fallback;
    // A wrong instrument, an index out of range or a kNotKept entry each give the fallback.
    return instrumentSettings[para] == kNotKept ? fallback : instrumentSettings[para];
}

// ---- Voice forwarders, as the plug-in core does them ----

InstrumentVoice_i* EngineFixture::getVoice(int slot)
{
    return slot >= 0 && slot < MorvaEngine_c::kVoices ? &eng.voice(slot) : nullptr;
}

int EngineFixture::noteOn(int instrument, NoteC_c note)
{
    if (instrument != 0)
        return -1;
    bool stolen = false;
    // The table picks a slot and sets stolen when it took one over. A negative slot means the note
    // gets no voice.
    const int slot = table.noteOn(instrument, &eng.instrument, note, stolen);
    if (slot < 0)
        return -1;
    startVoice(slot, stolen);
    // The voice pointer is kept by the note's channel, so later messages for that channel reach
    // this voice.
    eng.instrument.setVoicePointer(note.channel, &eng.voice(slot));
    return slot;
}

void EngineFixture::startVoice(int slot, bool stolen)
{
    NoteC_c note;
    table.getSlotNote(slot, &note);
    MorvaInst_c& inst = eng.instrument;
    // Legato only when a mono instrument with a voice limit below 2 takes over a slot and its
    // stolen-held flag is set.
    const bool legato = inst.getVoiceLimit() < 2 && inst.isMono() && inst.getStolenHeldFlag() && stolen;
    eng.voice(slot).startNote(&inst, note, stolen, legato);
}

void EngineFixture::noteOff(int instrument, NoteC_c note)
{
    // table.noteOff gives one matching slot per call and -1 when none is left, so every slot
    // playing the note is released.
    for (int slot = table.noteOff(instrument, note); slot >= 0; slot = table.noteOff(instrument, note))
        eng.voice(slot).releaseNote(note);
}

void EngineFixture::allNotesOff(int instrument)
{
    for (int s = 0; s < table.getSlotCount(); ++s) {
        int owner = -1;
        int key = -1;
        // kAllChannels takes every held slot; any other value takes only that instrument's slots.
        if (!table.getHeldNote(s, owner, key) || (instrument != Instrument_c::kAllChannels && owner != instrument))
            continue;
        NoteC_c note;
        table.getSlotNote(s, &note);
        noteOff(owner, note);
        // After releasing the voices, the instrument is also told the key is off.
        eng.instrument.noteOffKey(key);
    }
}

void EngineFixture::freeVoice(int slot)
{
    ++freeVoiceCalls;
    // The slot is marked choked and the voice stops quickly, but the slot is not freed here.
    table.markChoked(slot);
    eng.voice(slot).quickStop();
}

void EngineFixture::stopVoice(int slot)
{
    ++stopVoiceCalls;
    // Key and owner are read before freeSlot changes the slot, so the owner can be told which slot
    // and key it lost.
    const int key = table.getSlot(slot).key;
    Instrument_c* owner = table.getSlot(slot).instrument;
    table.freeSlot(slot);
    if (owner != nullptr)
        owner->recordStolenSlot(slot, key);
}

void EngineFixture::stopInstrumentVoices(int instrument)
{
    for (int s = 0; s < table.getSlotCount(); ++s) {
        int key = -1;
        // Each slot owned by this instrument is stopped the same way as a stolen voice.
        if (table.getOwnedNote(s, instrument, key))
            stopVoice(s);
    }
}

} // namespace enginetest
