/*
 * Builds and drives one synth engine from fixed parts: two wave sets, a chorus with its LFOs, a
 * limiter, globals, tmp, the voices, a shared filter bank and six mix buses. buildAudioGraph wires
 * them in one pass: it defines parameter sets, binds the parts to the host, binds every voice to
 * the shared buses and filter bank, adds module-table rows, sets up the buses, and makes the
 * patch-bay connections, some of which are gated by global program values. Per block,
 * beginOutputBlock points the output bus at the host's buffers, finishVoices runs the filter bank,
 * and processChorus renders the chorus into the limiter's bus. processLimiter runs the limiter on
 * its own only when processChorus did not already run it a control step behind the chorus.
 */
#include "engine/voice/MorvaEngine.h"

#include <algorithm>
#include <utility>

#include "engine/voice/AudioPatchBay.h"
#include "framework/ParaSet.h"

namespace {

// Chorus LFO i's parameter set gets order 3 + i, while the wave sets take orders 0 and 1.
constexpr int kChorusLfoOrder = 3; // the chorus's inner LFOs are rows of order 3, 4, 5
// This note is sent to the chorus once, at the end of buildAudioGraph.
constexpr int kChorusNoteKey = 60;
constexpr int kChorusNoteVelocity = 100;
// "Fil Type" 0..4 (LP12, LP24, LP2+, BP12, HP12) as the filter's "Type ".
constexpr int kFilterTypes[] = {kFilterLp12, kFilterLp24, kFilterLp2Plus, kFilterBp12, kFilterHp12};
constexpr int kFilterChoices = sizeof(kFilterTypes) / sizeof(kFilterTypes[0]);
static_assert(kFilterChoices == 5, "one filter type per \"Fil Type\" entry");
// applyProgramPara sets both oscillators' PW to 49 while the kOscPwOffset switch is on, and to 50
// otherwise.
constexpr int kPwWithOffset = 49;
constexpr int kPwCentre = 50;

// Row b configures mixBuses[b] in setUpBuses. The static_assert checks only the row count, not
// that a row's position matches the bus index constant used elsewhere.
struct BusSpec {
    const char* name;
    int channels;
    bool inputFlag;
    bool skipFlag;
};
constexpr BusSpec kBuses[] = {
    {"RngBuf0", 1, true, false}, {"RngBuf1", 1, true, false}, {"FilBuf0", 1, true, false},
    {"FilBufx", 1, true, false}, {"EffBuf0", 2, false, true}, {"EffBuf1", 2, false, true},
};
static_assert(sizeof(kBuses) / sizeof(kBuses[0]) == MorvaEngine_c::kMixBusCount, "one row per mix bus");

// The voice modules in the order of their module-table rows.
constexpr int kVoiceRowModules[] = {
    MorvaTone_c::kLfo1,   MorvaTone_c::kLfo2,   MorvaTone_c::kLfo3,  MorvaTone_c::kAmpEnv,
    MorvaTone_c::kFilEnv, MorvaTone_c::kGlide,  MorvaTone_c::kOsc1,  MorvaTone_c::kOsc2,
    MorvaTone_c::kDist,   MorvaTone_c::kFilter, MorvaTone_c::kNoise, MorvaTone_c::kRingMod,
};
static_assert(sizeof(kVoiceRowModules) / sizeof(kVoiceRowModules[0]) == MorvaTone_c::kModuleCount,
              "one row per voice module");

// A voice module's output connection: its bus, and the program parameter and
// value it holds for (parameter -1: always).
struct Connection {
    const char* label;
    int module;
    int bus;
    int parameter;
    int value;
};
// A module can have several rows, and the patch bay gets each row with its gating parameter. With
// kRingModOol 0 an oscillator feeds kFilBuf0, and with 1 it feeds its ring-modulator bus; noise
// feeds kFilBufx only at kFilterFmSource 2.
constexpr Connection kConnections[] = {
    {"Osc 0", MorvaTone_c::kOsc1, MorvaEngine_c::kFilBuf0, MorvaGlo_c::kRingModOol, 0},
    {"Osc 0", MorvaTone_c::kOsc1, MorvaEngine_c::kRngBuf0, MorvaGlo_c::kRingModOol, 1},
    {"Osc 1", MorvaTone_c::kOsc2, MorvaEngine_c::kFilBuf0, MorvaGlo_c::kRingModOol, 0},
    {"Osc 1", MorvaTone_c::kOsc2, MorvaEngine_c::kRngBuf1, MorvaGlo_c::kRingModOol, 1},
    {"Noise", MorvaTone_c::kNoise, MorvaEngine_c::kFilBuf0, MorvaGlo_c::kFilterFmSource, 0},
    {"Noise", MorvaTone_c::kNoise, MorvaEngine_c::kFilBuf0, MorvaGlo_c::kFilterFmSource, 1},
    {"Noise", MorvaTone_c::kNoise, MorvaEngine_c::kFilBufx, MorvaGlo_c::kFilterFmSource, 2},
    {"RingM", MorvaTone_c::kRingMod, MorvaEngine_c::kFilBuf0, -1, -1},
    {"Dist", MorvaTone_c::kDist, MorvaEngine_c::kFilBuf0, -1, -1},
    {"Fil 0", MorvaTone_c::kFilter, MorvaEngine_c::kEffBuf0, -1, -1},
};

} // namespace

// limiterFollower pairs a plain function with the limiter's address, and the lambda casts the
// pointer back to call followTo. The instrument is mono and holds the chorus and limiter as
// children 0 and 1.
MorvaEngine_c::MorvaEngine_c()
    : limiterFollower{[](void* limiter, int end) { static_cast<LimiterA_c*>(limiter)->followTo(end); }, &limiter}
{
    instrument.setMono(true);
    instrument.setChild(0, &chorus);
    instrument.setChild(1, &limiter);
}

MorvaEngine_c::~MorvaEngine_c() = default;

void MorvaEngine_c::defineAllParas()
{
    for (int i = 0; i < 2; ++i) {
        waveSets[i].defineParas(waveSetSets[i], kSets);
        if (waveSetSets[i] != nullptr)
            waveSetSets[i]->setOrder(i);
    }
    chorus.defineParas(chorusSet, kSets);
    for (int i = 0; i < Chorus1_c::kLfoCount; ++i)
        if (ParaSet_c* set = chorus.getLfo(i).getParaSet())
            set->setOrder(kChorusLfoOrder + i);
    limiter.defineParas(limiterSet, kSets);
    globals.defineParas(globalsSet, kSets);
    tmp.defineParas(tmpSet, kSets);
    for (MorvaTone_c& v : voices)
        v.defineParas(voiceSets, kSets);
}

// Every voice gets the same globals, wave sources, scratch buses, filter bank and program; only
// voiceIndex differs.
void MorvaEngine_c::bindVoices(InstrumentHost_i* host, const TuningTable_i* tuning)
{
    for (int i = 0; i < kVoices; ++i) {
        MorvaTone_c::Binding b;
        b.host = host;
        b.globals = &globals;
        b.voiceIndex = i;
        b.waveSource[0] = &waveSets[0];
        b.waveSource[1] = &waveSets[1];
        b.tuning = tuning;
        b.scratch[0] = &mixBuses[kRngBuf0];
        b.scratch[1] = &mixBuses[kRngBuf1];
        b.scratch[2] = &mixBuses[kFilBuf0];
        b.scratch[3] = &mixBuses[kFilBufx];
        b.filters = &filterBank;
        b.program = &voiceProgram;
        voices[i].bindVoice(b);
    }
}

void MorvaEngine_c::addRows(ModuleTableBuilder_i& table, Rows& rows)
{
    // addModuleRow takes an array of parts, so the address of the lambda's parameter serves as a
    // one-entry array.
    auto one = [&](Part_c* p) { return table.addModuleRow(&p, 1); };
    one(&globals);
    one(&waveSets[0]);
    one(&waveSets[1]);
    rows.chorus = one(&chorus);
    for (int i = 0; i < Chorus1_c::kLfoCount; ++i)
        one(&chorus.getLfo(i));
    one(&tmp);
    rows.limiter = one(&limiter);
    // Each voice module gets one row holding that module from every voice. The row is kept in
    // rows.voice for the patch bay.
    for (int module : kVoiceRowModules) {
        Part_c* row[kVoices];
        for (int i = 0; i < kVoices; ++i)
            row[i] = voices[i].getModule(module);
        rows.voice[module] = table.addModuleRow(row, kVoices);
    }
}

void MorvaEngine_c::setUpBuses(int maxBlockFrames)
{
    for (int b = 0; b < kMixBusCount; ++b)
        mixBuses[b].initOwned(kBuses[b].name, InBuffer2_c::kZeroBlockFrames, kBuses[b].channels,
                              InBuffer2_c::zeroBlock(), kBuses[b].inputFlag, kBuses[b].skipFlag);
    // outBus gets at least one frame, even when maxBlockFrames is 0 or negative. Its channel
    // pointers come from the host in beginOutputBlock.
    outBus.initExternal("OutBuf", std::max(maxBlockFrames, 1), kOutputs, InBuffer2_c::zeroBlock());
    // The first piece's voices find the effect buses begun.
    mixBuses[kEffBuf0].beginBlock(InBuffer2_c::kZeroBlockFrames);
    mixBuses[kEffBuf1].beginBlock(InBuffer2_c::kZeroBlockFrames);
}

void MorvaEngine_c::connectInputs()
{
    for (MorvaTone_c& v : voices) {
        v.ringModulator().setInput(&mixBuses[kRngBuf0]);
        v.ringModulator().setInput2(&mixBuses[kRngBuf1]);
        v.distortion().setInput(&mixBuses[kFilBuf0]);
        v.filterModule().setInput(&mixBuses[kFilBuf0]);
        v.filterModule().setInput2(&mixBuses[kFilBufx]);
    }
    chorus.setInput(&mixBuses[kEffBuf0]);
    limiter.setInput(&mixBuses[kEffBuf1]);
    instrument.setInputBuffer(&outBus);
    instrument.setEffects(this);
}

void MorvaEngine_c::connect(AudioPatchBay_c& patchBay, const Rows& rows)
{
    for (const Connection& c : kConnections)
        patchBay.connectByName(c.label, rows.voice[c.module], &mixBuses[c.bus], 0, c.parameter < 0 ? nullptr : &globals,
                               c.parameter, c.value);
    patchBay.connectByName("Eff 0", rows.chorus, &mixBuses[kEffBuf1], 0, nullptr, -1, -1);
    patchBay.connectByName("Limiter", rows.limiter, &outBus, 0, nullptr, -1, -1);
}

void MorvaEngine_c::buildAudioGraph(InstrumentHost_i* host, ModuleTableBuilder_i& table, AudioPatchBay_c& patchBay,
                                    const TuningTable_i* tuning, int maxBlockFrames)
{
    // Without a host, nothing is built.
    if (host == nullptr)
        return;
    defineAllParas();
    for (WaveROM3C_c& w : waveSets)
        w.bind(host, nullptr);
    chorus.bind(host, nullptr);
    limiter.bind(host, nullptr);
    globals.bind(host, nullptr);
    tmp.bind(host, nullptr);
    // Note tables are built only after the wave sets are bound to the host.
    for (WaveROM3C_c& w : waveSets)
        w.buildNoteTables();
    bindVoices(host, tuning);
    Rows rows;
    addRows(table, rows);
    setUpBuses(maxBlockFrames);
    connectInputs();
    connect(patchBay, rows);
    instrument.setup(host, 0, kVoices);
    // The chorus gets its one note only when the globals have a parameter set.
    if (globals.getParaSet() != nullptr)
        chorus.noteEvent(0, Note_c(kChorusNoteKey, kChorusNoteVelocity), false, false);
}

void MorvaEngine_c::applyProgramPara(int set, int para)
{
    // A negative para applies every mapping; otherwise only the mapping for that parameter is
    // applied.
    const bool all = para < 0;
    if (all || para == MorvaGlo_c::kFilType) {
        // Only voice 0's modules are written. Out-of-range kFilType values are clamped, so 3 gives
        // kFilterBp12 and 7 gives kFilterHp12.
        const int type = kFilterTypes[std::clamp(globals.getValue(set, MorvaGlo_c::kFilType), 0, kFilterChoices - 1)];
        voices[0].filterModule().setValue(set, FilterSV3_c::kType, type);
    }
    if (all || para == MorvaGlo_c::kOscPwOffset) {
        const int pw = globals.isOn(set, MorvaGlo_c::kOscPwOffset) ? kPwWithOffset : kPwCentre;
        for (int i = 0; i < 2; ++i)
            voices[0].oscillator(i).setValue(set, OscDigital3_c::kPW, pw);
    }
    if (all || para == MorvaGlo_c::kVoices)
        instrument.setVoiceCount(globals.getVoiceLimit(set, kVoices));
}

void MorvaEngine_c::setSampleRate(float fs)
{
    for (WaveROM3C_c& w : waveSets)
        w.setSampleRate(fs);
    instrument.setSampleRate(fs);
    globals.setSampleRate(fs);
    for (MorvaTone_c& v : voices)
        v.setSampleRate(fs);
}

void MorvaEngine_c::beginMixReads()
{
    for (WaveROM3C_c& w : waveSets)
        w.beginBlockRead();
}

void MorvaEngine_c::endMixReads()
{
    for (WaveROM3C_c& w : waveSets)
        w.endBlockRead();
}

void MorvaEngine_c::beginOutputBlock(float* const* outputs, int frames)
{
    // Pending mixes are published before the block's frames are set. The frame count is clamped to
    // outBus's size, which is fixed at setup.
    publishPendingMixes();
    outBus.setChannelPointers(outputs);
    outBus.beginBlock(std::clamp(frames, 0, outBus.getFrames()));
}

void MorvaEngine_c::finishVoices(int /*frames*/)
{
    // frames is unused, and the filter bank's run takes no count.
    filterBank.run();
}

bool MorvaEngine_c::processChorus(bool inputActive, int frames)
{
    InBuffer2_c& wet = mixBuses[kEffBuf1];
    wet.beginBlock(std::clamp(frames, 0, wet.getFrames()));
    // The limiter runs behind the chorus that writes its input, a control
    // step at a time: its offset chain overlaps the chorus's work.
    limiterFollowed = limiter.getInput() == chorus.getOutput() && limiter.beginRender();
    if (limiterFollowed)
        limiter.beginFollowing(frames);
    bool sounds = false;
    if (chorus.beginRender()) {
        // The follower is set only while the chorus processes and is cleared right after, so later
        // chorus calls do not reach the limiter.
        chorus.setFollower(limiterFollowed ? &limiterFollower : nullptr);
        sounds = chorus.processWithTail(inputActive, frames);
        chorus.setFollower(nullptr);
        chorus.endRender();
    }
    // When the limiter was followed, its render ends here, after the chorus's.
    if (limiterFollowed) {
        limiter.finishFollowing();
        limiter.endRender();
    }
    // Read: cleared for the next piece's voices. The piece's filters wrote
    // its frames only, from the bus's start (it never advances).
    InBuffer2_c& dry = mixBuses[kEffBuf0];
    dry.markWrittenWithin(frames);
    dry.beginBlock(InBuffer2_c::kZeroBlockFrames);
    return sounds;
}

void MorvaEngine_c::processLimiter(int frames)
{
    // exchange also clears the flag, so the next block starts unfollowed.
    if (std::exchange(limiterFollowed, false))
        return; // it ran behind the chorus
    processLimiterAlone(frames);
}

// Out of line: the instrument's step that asks for the limiter after the
// chorus then keeps few registers for the common case above.
[[gnu::noinline]] void MorvaEngine_c::processLimiterAlone(int frames)
{
    if (limiter.beginRender()) {
        limiter.process(frames);
        limiter.endRender();
    }
}

float MorvaEngine_c::getLimiterLevel() const
{
    return limiter.getLevel();
}
