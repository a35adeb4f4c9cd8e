// The voice filter's signal path: a Chamberlin state-variable filter in
// double precision, two stages deep, in 9 types and three input layouts.
//
// Control rate (every 8 frames, before the frame): the cutoff, resonance,
// level and pan streams give one value each, which become r = 0.9 resonance
// (0..0.9), damping q = 1 - (2 - r) r, F = Pc^4/32 k + 0.8 F, the pass
// coefficients and the level and pan ramps over the next 8 frames. Frame
// rate: the type's passes over its stages, then the level and pan ramp:
//   left += (2 - pan) level y;  right += pan level y.
//
// One stage with input u, damping d and frequency coefficient b:
//   high = u - low - d band;  band += b high;  low += b band
// b = (2 - F) F is the classic 2 sin(pi fc / fs), so fc = fs / pi asin(b / 2).
#pragma once

// "Type " values 1..9.
enum FilterType : int {
    kFilterLp12 = 1,
    kFilterLp24,
    kFilterHp12,
    kFilterHp24,
    kFilterBp12,
    kFilterBp24,
    kFilterBr12,
    kFilterBr24,
    kFilterLp2Plus,
    kFilterTypeEnd
};
constexpr int kFilterTypeCount = kFilterTypeEnd - kFilterLp12;
// A type with kernels (filterKernel is null for any other).
constexpr bool isFilterType(int type)
{
    return type >= kFilterLp12 && type < kFilterTypeEnd;
}

// Mono input; stereo input (left and right through separate states); mono
// input with an audio-rate cutoff modulation on the second input.
enum class FilterLayout : int { mono, stereo, fm, count };
constexpr int kFilterLayoutCount = static_cast<int>(FilterLayout::count);

struct SvfStage {
    double low = 0.0;
    double high = 0.0;
    double band = 0.0;
};

struct SvfChannel {
    SvfStage s1;
    SvfStage s2;
};

// One stage's update multiplied out into a linear map of (low, band) and u:
//   band' = bb band + bl low + bu u;   low' = ll low + lb band + lu u
// which is high = g (u - low - d band); band' = band + b high; low' = low + b band'
// (g = 1 except the high-pass types' first stage). Per sample the chain from
// one low to the next is then one multiply and one add. Plain frames use
// it (their coefficients hold for a control step); FM frames, whose
// coefficients change every pass, run the stage as written.
struct SvfCoefs {
    double d = 1.0, g = 1.0;
    double bb = 1.0, bl = 0.0, bu = 0.0;
    double ll = 1.0, lb = 0.0, lu = 0.0;
};

// b, d, g of one stage as its linear map.
SvfCoefs svfCoefs(double b, double d, double g = 1.0);

// The two stages' coefficients of one pass.
struct SvfPassCoefs {
    SvfCoefs one;
    SvfCoefs two;
};

// The frequency coefficient's smoothing rate k at 44.1 kHz.
constexpr double kFilterReferenceRate = 0.2;

struct FilterState {
    SvfChannel channel[2];                                 // mono or left, right
    float F = 0.0f;                                        // smoothed frequency coefficient
    float q = 1.0f;                                        // damping from the resonance stream
    float fm = 1.0f;                                       // smoothed FM input
    float rate = static_cast<float>(kFilterReferenceRate); // k = 0.2 / fs x 44100, within 0.02..0.2
    float level = 0.0f;
    float pan = 1.0f; // 0..2, 1 is centre
    float levelStep = 0.0f;
    float panStep = 0.0f;
};

// Control streams: one value per 8 frames, as many as the block has steps.
struct FilterStreams {
    const float* cutoff = nullptr;    // cutoff position, 0..1 (about 10 octaves)
    const float* resonance = nullptr; // 0..1
    const float* level = nullptr;
    const float* pan = nullptr; // -1..1
};

// in0: the mono or left input; in1: the right input (stereo) or the FM
// input (fm). The outputs are added to.
struct FilterIo {
    const float* in0 = nullptr;
    const float* in1 = nullptr;
    float* outL = nullptr;
    float* outR = nullptr;
};

using FilterKernel = void (*)(FilterState& state, const FilterStreams& streams, const FilterIo& io, int frames);

// The kernel of a type and layout; null for a type outside 1..9.
FilterKernel filterKernel(int type, FilterLayout layout);

// One voice of a group: its state, control streams and buses.
struct FilterGroupVoice {
    FilterState* state = nullptr;
    FilterStreams streams;
    FilterIo io;
};

// The lanes of one pack of a group kernel (up to four chains side by
// side), lane by lane: the chains' stages, then the voice values in
// FilterState's order (F, q, fm, rate, level, pan, levelStep, panStep),
// and whose chain each lane is (state null: a lane of no voice of its own):
// the form in which a pack takes its lanes from the states and puts them back.
struct FilterPackLanes {
    static constexpr int kLanes = 4;
    static constexpr int kValues = 8;
    alignas(16) double chain[4][kLanes]; // s1.low, s1.band, s2.low, s2.band
    alignas(16) float values[kValues][kLanes];
    FilterState* state[kLanes];
    int side[kLanes]; // the channel of the state
};

struct FilterGroupLanes;

// Voices of one type and layout run side by side (FilterGroupKernels.cpp):
// each voice's result is the one its own kernel gives, bit for bit, and the
// voices are written to their outputs in their order in the array, so
// voices may share an output. frames: the same for every voice. kept: null,
// or the group's packs kept from the last run (and for the next).
using FilterGroupKernel = void (*)(const FilterGroupVoice* voices, int count, int frames, FilterGroupLanes* kept);

// A group's packs kept from one run to the next, while the same voices run
// in the same order through the same kernel: their states stay in the
// packs' lanes meanwhile (storeFilterGroupLanes puts them back), and so do
// the packs' pointers to the voices' states, streams and buses. The kernel
// that keeps its packs here owns the room and its layout.
struct FilterGroupLanes {
    static constexpr int kMaxVoices = 16;
    static constexpr int kMaxPacks = kMaxVoices; // one voice to a pack at the least
    static constexpr int kPackBytes = 640;
    struct alignas(32) PackRoom {
        unsigned char bytes[kPackBytes];
    };
    PackRoom packs[kMaxPacks];
    // The kernel whose packs the room holds, for this many voices (null:
    // none; the next run takes the lanes from the voices' states).
    FilterGroupKernel keeper = nullptr;
    int voiceCount = 0;
    // Puts the keeper's lanes back into their voices' states.
    void (*returnLanes)(FilterGroupLanes& lanes) = nullptr;
    // The caller's word for the next run: each voice's state, streams,
    // inputs and outputs are where they were in the last run, so that the
    // kept packs need not take the voices' pointers again.
    bool sameAddresses = false;
};

// Writes the kept packs' lanes to their voices' states; the next run takes
// the lanes from the states again.
void storeFilterGroupLanes(FilterGroupLanes& lanes);

// The instruction sets the group kernels are built for: SSE2 runs on every
// processor; AVX2 (four lanes instead of two) where the processor and the
// system have it. Every set gives the same bits.
enum class FilterInstructionSet : int { sse2, avx2, count };

// True when this processor and system run the set.
bool filterInstructionSetRuns(FilterInstructionSet set);
// The set filterGroupKernel uses: the widest that runs, unless one was chosen.
FilterInstructionSet filterInstructionSet();
// Chooses the set filterGroupKernel uses (tests, benchmarks); false, and
// no change, when it does not run here. Not while a kernel runs.
bool chooseFilterInstructionSet(FilterInstructionSet set);
// Back to the widest set that runs.
void chooseWidestFilterInstructionSet();

// The group kernel of a type and layout in the set in use; null for a type
// outside 1..9.
FilterGroupKernel filterGroupKernel(int type, FilterLayout layout);
// The same in a given set; also null where the set does not run.
FilterGroupKernel filterGroupKernel(int type, FilterLayout layout, FilterInstructionSet set);
// The same type and layout one frame and one stage at a time, as every type
// ran before the two-stage types took two lanes; for comparison in tests.
FilterKernel filterOneLaneKernel(int type, FilterLayout layout);

// k = 0.2 / fs x 44100 clamped to 0.02..0.2 (0.2 for fs not above 0).
float filterRateFactor(float sampleRate);

// Cutoff position of a base cutoff (Hz / 20000): 1 + log256(base).
float filterCutoffPosition(float baseCutoff);

// Target frequency coefficient Pc^4 / 32 of a cutoff position c (clamped to
// 0..1): d = 10c - 5, Pc = ((0.00082312050791077 d + 0.0157739370387826) d
// + 0.174502948013078) d + 1. From about 0.00096 (c = 0) to 0.9856 (c = 1).
double filterCutoffTarget(float cutoff);

// Starts F at the value that F = Pc^4/32 k + 0.8 F settles at: Pc^4/32 x k / 0.2
// (Pc^4/32 itself at 44.1 kHz).
void filterStartCoefficient(FilterState& state, float cutoff);

// s(x) = 0.964693 x - 0.133 x^3 folded by quadrant: a sine for 0..2 pi.
double filterSine(double x);
