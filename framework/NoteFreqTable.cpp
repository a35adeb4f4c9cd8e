#include "framework/NoteFreqTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/LineReader.h"
#include "foundation/Path.h"
#include "foundation/UserFile.h"
#include "framework/ParaRows.h"
#include "framework/SafeDivide.h"

namespace {

constexpr double kNoteZeroHz = 8.175798915643707;
constexpr double kTwelfth = 0.083333333333333;
constexpr double kCentFactor = 0.00083333333333333; // 1/1200
constexpr double kSemitonesPerLn = 17.31234;        // 12 / ln 2
constexpr int kMaxIndexDigitsValue = 1000000;       // saturation of the note index
constexpr double kMaxCentsDigitsValue = 1e15;       // saturation of the cents
constexpr float kLowestNote = -1200.0f;             // far below hearing: 100 octaves down
// A real ".tun" file is a few KB; anything longer is no tuning file.
constexpr std::size_t kMaxTunFileBytes = 1 << 20;
// Every frequency the table answers lies here: finite, and above the denormal
// range, which the audio thread's flush-to-zero mode reads as 0.
constexpr float kLowestUsableHz = std::numeric_limits<float>::min();
constexpr float kHighestUsableHz = std::numeric_limits<float>::max();
constexpr const char* kEqualName = "12 Tone Equal";
constexpr const char* kTonewheelName = "Tonewheel";

// Tonewheel organ stretch in cents, C upward.
constexpr double kTonewheelCents[] = {0, 0.883, 0.595, 0.288, 0.003, 0.71, 0.704, -0.023, 0.684, 0.399, 0.091, 0.107};
static_assert(sizeof(kTonewheelCents) / sizeof(kTonewheelCents[0]) == 12, "one per note of the octave");

constexpr ParaRow kRows[] = {
    versionRow(),
    onOffRow("On/Off", 0),
    arrayRow("Frequencies", NoteFreqTable_c::kNotes),
    textRow("TUN-File Path", kFileNameOnly, kWithExtension, kEqualName),
    textRow("Load Command "),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == NoteFreqTable_c::kParaCount, "one row per column");

// Blanks, control characters and bytes 0x80-0xFF, which the reader skips.
bool skippable(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u >= 0x7F;
}

// False for NaN, infinities, zero, negative and denormal values.
bool isUsableHz(float hz)
{
    return hz >= kLowestUsableHz && hz <= kHighestUsableHz;
}

float equalTemperedHz(int note)
{
    return static_cast<float>(kNoteZeroHz * std::pow(2.0, note * kTwelfth));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool startsWithNote(const char* p)
{
    static constexpr char kWord[] = "note";
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kWord[i])
            return false;
    }
    return true;
}

// The note index up to '='; false on any other printable character and when
// the line ends first (no cents follow).
bool parseIndex(const char* line, int length, int& pos, int& index)
{
    index = 0;
    for (; pos < length; ++pos) {
        const char c = line[pos];
        if (skippable(c))
            continue;
        if (c == '=') {
            ++pos;
            return true;
        }
        if (!isDigit(c))
            return false;
        index = std::min(index * 10 + (c - '0'), kMaxIndexDigitsValue);
    }
    return false;
}

// Cents to the end of the line: '-' anywhere in the integer part negates;
// ',' or '.' starts the fraction.
bool parseCents(const char* line, int length, int pos, double& cents)
{
    double whole = 0.0;
    double fraction = 0.0;
    double weight = 0.1;
    bool negative = false;
    bool inFraction = false;
    for (; pos < length; ++pos) {
        const char c = line[pos];
        if (skippable(c))
            continue;
        if (isDigit(c)) {
            if (inFraction) {
                fraction += (c - '0') * weight;
                weight *= 0.1;
            } else {
                whole = std::min(whole * 10.0 + (c - '0'), kMaxCentsDigitsValue);
            }
        } else if (!inFraction && c == '-') {
            negative = true;
        } else if (!inFraction && (c == ',' || c == '.')) {
            inFraction = true;
        } else {
            return false;
        }
    }
    cents = negative ? -(whole + fraction) : whole + fraction;
    return true;
}

// Frequency of a fractional note in a table of usable entries (notes 0..128).
float frequencyIn(const float* f, float note)
{
    constexpr int kNotes = NoteFreqTable_c::kNotes;
    const float x = std::isnan(note) ? 0.0f : std::clamp(note, kLowestNote, static_cast<float>(kNotes - 1));
    const int a = static_cast<int>(x);
    float hz = 0.0f;
    if (a >= 0) {
        // Notes 127..128 interpolate toward f(128); notes between -1 and 0
        // extrapolate from f(0) and f(1).
        const int i = std::min(a, kNotes - 2);
        hz = f[i] + (f[i + 1] - f[i]) * (x - static_cast<float>(i));
    } else {
        // Below note 0: the first octave's shape, lowered by whole octaves.
        const int k = -a - 1;
        const float ratio = f[48] / f[60];
        const int i = 11 - k % 12;
        const float inOctave = f[i] + (f[i + 1] - f[i]) * (x - static_cast<float>(a));
        hz = inOctave * std::pow(ratio, static_cast<float>(k / 12 + 1));
    }
    // A table whose steps span octaves can extrapolate below zero or overflow
    // (0 x infinity is not a number); no tuning plays such notes, but they
    // must stay usable frequencies.
    if (!(hz >= kLowestUsableHz))
        return kLowestUsableHz;
    return std::min(hz, kHighestUsableHz);
}

} // namespace

TunLine parseTunLine(const char* line, int length)
{
    TunLine result;
    if (line == nullptr || length <= 0)
        return result;
    int pos = 0;
    while (pos < length && skippable(line[pos]) && static_cast<unsigned char>(line[pos]) != 0x7F)
        ++pos;
    if (length - pos < 4 || !startsWithNote(line + pos))
        return result;
    pos += 4;
    int index = 0;
    double cents = 0.0;
    if (!parseIndex(line, length, pos, index) || !parseCents(line, length, pos, cents)) {
        result.kind = TunLine::kFailed;
        return result;
    }
    result.kind = TunLine::kNote;
    result.index = std::clamp(index, 0, 127);
    result.cents = cents;
    return result;
}

double centsToFrequency(double cents)
{
    return kNoteZeroHz * std::pow(2.0, cents * kCentFactor);
}

NoteFreqTable_c::NoteFreqTable_c() = default;

void NoteFreqTable_c::defineGlobalParas(ParaSet_c*& classSet)
{
    createParas(classSet, 1, kParaCount);
    if (paras == nullptr)
        return;
    if (!paras->isCopied()) {
        defineParaColumns(*paras, kRows, kParaCount);
        paras->copyFirstSet();
    }
    paras->setOrder(0);
    setCurRow(0);
    if (paras->getParas(0) != nullptr)
        fillTable(kEqualTemperament);
}

void NoteFreqTable_c::defineParas(ParaSet_c*& classSet, int /*sets*/)
{
    defineGlobalParas(classSet);
}

void NoteFreqTable_c::fillTable(bool tonewheel)
{
    table = paras != nullptr ? paras->getPara(0, kFrequencies) : nullptr;
    if (table == nullptr)
        return;
    for (int i = 0; i < kNotes; ++i) {
        const double stretch = tonewheel ? kTonewheelCents[i % 12] / 100.0 : 0.0;
        table->setArrayItem(i, static_cast<float>(kNoteZeroHz * std::pow(2.0, (i + stretch) * kTwelfth)));
    }
    paras->setFromText(0, kFilePath, tonewheel ? kTonewheelName : kEqualName);
    publishTable();
    ready = true;
    notifyOwnChange(*this, 0, kFilePath);
    notifyOwnChange(*this, 0, kFrequencies);
}

void NoteFreqTable_c::publishTable()
{
    if (table == nullptr)
        return;
    float entries[kNotes];
    for (int i = 0; i < kNotes; ++i)
        entries[i] = usableEntry(i);
    published.publish(entries);
}

float NoteFreqTable_c::getEntry(int i) const
{
    return table != nullptr ? table->getArrayItem(std::clamp(i, 0, kNotes - 1)) : 0.0f;
}

float NoteFreqTable_c::usableEntry(int i) const
{
    const float hz = getEntry(i);
    return isUsableHz(hz) ? hz : equalTemperedHz(std::clamp(i, 0, kNotes - 1));
}

float NoteFreqTable_c::getFrequency(float note) const
{
    return published.read([note](const float* entries) { return entries ? frequencyIn(entries, note) : 0.0f; });
}

void NoteFreqTable_c::checkTable()
{
    const float f0 = getEntry(0);
    if (!(f0 >= 0.01f && f0 <= 20000.0f))
        fillTable(kEqualTemperament);
}

bool NoteFreqTable_c::applyLine(const char* line, int length)
{
    const TunLine parsed = parseTunLine(line, length);
    if (parsed.kind == TunLine::kIgnored)
        return true;
    if (parsed.kind == TunLine::kFailed)
        return false;
    const auto hz = static_cast<float>(centsToFrequency(parsed.cents));
    if (!isUsableHz(hz))
        return false;
    table->setArrayItem(parsed.index, hz);
    return true;
}

bool NoteFreqTable_c::loadTunFile(const std::string& path)
{
    if (table == nullptr || path.empty())
        return false;
    // Read whole and bounded: a device or FIFO named by a bank must not hold
    // the load up, and a refused file leaves the table as it was.
    std::vector<unsigned char> text;
    if (readUserFile(path, kMaxTunFileBytes, text) != FileRefusal::kNone)
        return false;
    LineReader_c lines(text.data(), text.size());
    bool result = true;
    char line[kMaxLine + 1];
    int length = 0;
    while ((length = lines.readLine(line, sizeof line)) >= 0)
        result = applyLine(line, length) && result;
    publishTable();
    notifyOwnChange(*this, 0, kFrequencies);
    return result;
}

void NoteFreqTable_c::analyseTable()
{
    notesPerOctave = 12;
    equalStep = 1.0f;
    if (table == nullptr)
        return;
    publishTable();
    const double base = safeDivideD(usableEntry(43), usableEntry(42));
    bool equal = base > 0.0;
    for (int i = 44; i <= 78 && equal; ++i) {
        const double step = safeDivideD(usableEntry(i), usableEntry(i - 1));
        equal = std::fabs(safeDivideD(base, step) - 1.0) <= 0.03;
    }
    if (equal)
        equalStep = static_cast<float>(std::log(base) * kSemitonesPerLn);
    const double f60 = usableEntry(60);
    double best = f60;
    for (int k = 61; k <= 126; ++k) {
        const double distance = std::fabs(usableEntry(k) / 2.0 - f60);
        if (distance < best) {
            best = distance;
            notesPerOctave = k - 60;
        }
    }
}

void NoteFreqTable_c::loadNamedFile(int set)
{
    Path_c path;
    paras->valueToString(set, kFilePath, path);
    if (path.isEmpty())
        return;
    loadTunFile(path.getText());
    analyseTable();
}

bool NoteFreqTable_c::paraChanged(int set, int para)
{
    const bool result = Part_c::paraChanged(set, para);
    if (paras == nullptr || paras->getParas(set) == nullptr)
        return result;
    if (para == -1 || para == kFilePath) {
        loadNamedFile(set);
    } else if (para == kLoadCommand) {
        std::string command;
        paras->valueToStore(set, kLoadCommand, command);
        paras->setFromText(set, kFilePath, command.c_str());
        paraChanged(set, kFilePath);
    }
    // Whatever changed the table (a chunk, a refresh), the voices read it now.
    publishTable();
    return result;
}
