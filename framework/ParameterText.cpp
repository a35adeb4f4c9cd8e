// Parameter_c: texts in and out (names, stored texts, display texts).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/Path.h"
#include "framework/Parameter.h"

namespace {

// Shown when there is no descriptor, when the format is negative, or when a list value has no
// entry.
constexpr const char kErrorText[] = "Error!";
constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// The note value and the channel value that are displayed as "all".
constexpr int kNoteAll = 128;
constexpr int kChannelAll = 16;
// Level steps below this show whole dB only.
constexpr int kWholeDbBelow = -49;

void copyBounded(const char* from, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return;
    // Copies at most size - 1 characters and always ends with a NUL. A null source gives an empty
    // string, and a null buffer or non-positive size writes nothing.
    const std::size_t n = from != nullptr ? strnlen(from, static_cast<std::size_t>(size) - 1) : 0;
    if (n > 0)
        std::memcpy(buffer, from, n);
    buffer[n] = 0;
}

// At most maxBytes of text, not cutting a UTF-8 sequence in two.
std::size_t utf8Prefix(const char* text, std::size_t maxBytes)
{
    // Reads at most one byte past the limit, just enough to tell whether the text is longer.
    std::size_t n = strnlen(text, maxBytes + 1);
    if (n <= maxBytes)
        return n;
    n = maxBytes;
    // Steps back over continuation bytes (10xxxxxx), so the cut falls just before the lead byte of
    // a sequence.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

template <typename... Args> void print(std::string& out, const char* format, Args... args)
{
    char buffer[64];
    // Output longer than 63 characters is truncated by snprintf.
    std::snprintf(buffer, sizeof buffer, format, args...);
    out = buffer;
}

} // namespace

void Parameter_c::getName(char* buffer, int length) const
{
    copyBounded(desc != nullptr ? desc->name : nullptr, buffer, length);
}

void Parameter_c::getUnit(char* buffer, int length) const
{
    copyBounded(desc != nullptr ? desc->unit : nullptr, buffer, length);
}

std::string Parameter_c::getText() const
{
    if (desc == nullptr || (desc->kind != kParaText && desc->kind != kParaList))
        return std::string();
    // A list gives its current entry text, the text kind its stored text, and every other kind an
    // empty string.
    return desc->kind == kParaList ? currentEntryText() : text;
}

std::string Parameter_c::getStringValue() const
{
    // Every kind other than list returns the text buffer as it is.
    return desc != nullptr && desc->kind == kParaList ? currentEntryText() : text;
}

void Parameter_c::getText(char* buffer, int size) const
{
    copyBounded(getText().c_str(), buffer, size);
}

void Parameter_c::getEntryText(char* buffer, int size) const
{
    if (desc == nullptr || desc->kind != kParaList) {
        // Kinds other than list get an empty string.
        copyBounded(nullptr, buffer, size);
        return;
    }
    copyBounded(currentEntryText().c_str(), buffer, size);
}

void Parameter_c::setFromText(const char* newText)
{
    if (desc == nullptr)
        return;
    switch (desc->kind) {
    case kParaList:
        setByName(newText);
        break;
    case kParaText:
        // A null text clears it; otherwise at most kMaxTextLength bytes are kept, cut at a UTF-8
        // boundary.
        if (newText == nullptr)
            text.clear();
        else
            text.assign(newText, utf8Prefix(newText, kMaxTextLength));
        break;
    case kParaString:
        // The string kind takes the whole text, with no length limit.
        text = newText != nullptr ? newText : "";
        break;
    default:
        break;
    }
}

void Parameter_c::setString(const std::string& newText)
{
    if (desc != nullptr && desc->kind == kParaString)
        text = newText;
}

void Parameter_c::setFromString(const std::string& newText)
{
    // The string kind keeps the whole std::string; every other kind receives it as a C string, so
    // the text ends at its first NUL.
    if (desc != nullptr && desc->kind == kParaString)
        setString(newText);
    else
        setFromText(newText.c_str());
}

void Parameter_c::setFromString2(const std::string& newText)
{
    setFromString(newText);
}

void Parameter_c::valueToStore(std::string& out) const
{
    out.clear();
    if (desc == nullptr)
        return;
    // Other kinds produce an empty storable text.
    if (desc->kind == kParaText || desc->kind == kParaString)
        out = text;
    else if (desc->kind == kParaList)
        out = currentEntryText();
}

void Parameter_c::valueToString(Path_c& out) const
{
    std::string stored;
    valueToStore(stored);
    out = Path_c(stored);
}

void Parameter_c::applyFileOptions(const std::string& in, std::string& out) const
{
    out = in;
    // An empty text, or a parameter without a descriptor, is copied as it is.
    if (desc == nullptr || out.empty())
        return;
    Path_c path(out);
    // The directory is dropped first, then the extension of what remains.
    if (desc->flags & kParaFileNameOnly)
        path = path.getFileName();
    if (desc->flags & kParaNoExtension)
        path = path.removeExtension();
    out = path.getText();
}

void Parameter_c::formatText(std::string& out) const
{
    // Kinds other than text format an empty string.
    applyFileOptions(desc != nullptr && desc->kind == kParaText ? text : std::string(), out);
}

void Parameter_c::formatString(std::string& out) const
{
    applyFileOptions(desc != nullptr && desc->kind == kParaString ? text : std::string(), out);
}

// ---- Display ----

void Parameter_c::formatEntry(std::string& out, int shown) const
{
    // The value is clamped into the range before an entry is picked.
    const int v = shown < desc->min ? desc->min : (shown > desc->max ? desc->max : shown);
    if (v == desc->min && (desc->flags & kParaMinInfinite)) {
        out = "-oo";
        return;
    }
    if (v == desc->max && (desc->flags & kParaMaxInfinite)) {
        out = "oo";
        return;
    }
    const int width = desc->format;
    const std::int64_t index = std::int64_t{v} - desc->min;
    // A value past the list's end leaves out as it was (getDisplay preset it to the error text).
    if (width <= 0 || index >= listEntries())
        return;
    const char* entry = desc->list + index * width;
    out.assign(entry, strnlen(entry, static_cast<std::size_t>(width)));
}

void Parameter_c::formatNote(std::string& out, int shown) const
{
    // Compared before scaling, so only the raw value 128 shows "all".
    if (shown == kNoteAll) {
        out = "all";
        return;
    }
    const int scale = desc->scale > 0 ? desc->scale : 1;
    const int note = shown / scale;
    // A negative note shows as C.
    int index = note % 12;
    if (index < 0)
        index = 0;
    // 60 gives C3. With format 2 and scale 100, 6050 gives note 60 with 50 cents: "C3 50c".
    const int octave = note / 12 - 2;
    if (desc->format == 0) {
        if (desc->flags & kParaNoteNames)
            print(out, "%s%d", kNoteNames[index], octave);
        else
            print(out, "%d", shown);
        return;
    }
    print(out, "%s%d %02dc", kNoteNames[index], octave, shown % scale);
}

void Parameter_c::formatDb(std::string& out, int shown) const
{
    const long long v = shown;
    // v counts 0.2 dB steps. -7 gives "-1.4" and 13 gives "2.6". Below -49 the digit after the
    // point is dropped and truncated: -60 gives "-12" and -52 gives "-10".
    if (shown == desc->min && (desc->flags & kParaMinInfinite))
        out = "-oo";
    else if (v < kWholeDbBelow)
        print(out, "-%lld", v / -5);
    else if (v < 0)
        print(out, "-%lld.%lld", -v / 5, (-v % 5) * 2);
    else
        print(out, "%lld.%lld", v / 5, (v % 5) * 2);
}

void Parameter_c::formatNumber(std::string& out, int shown) const
{
    if (shown == desc->min && (desc->flags & kParaMinInfinite)) {
        out = "-oo";
        return;
    }
    if (shown == desc->max && (desc->flags & kParaMaxInfinite)) {
        out = "oo";
        return;
    }
    // An array's format is its length, not decimals.
    const int decimals = desc->kind == kParaArray ? 0 : desc->format;
    if (decimals == 0) {
        // Up to 1000 the value prints as is; above that it is split by thousands, so 12345 shows
        // "12.345".
        if (shown <= 1000)
            print(out, "%d", shown);
        else
            print(out, "%d.%03d", shown / 1000, shown % 1000);
        return;
    }
    // A percentage with 2 decimals shows the raw integer: 150 shows "150".
    if (decimals == 2 && desc->unit != nullptr && desc->unit[0] == '%') {
        print(out, "%d", shown);
        return;
    }
    const int digits = decimals < 0 ? 0 : (decimals > kMaxDecimals ? kMaxDecimals : decimals);
    const long long scale = desc->scale;
    const long long whole = scale != 0 ? shown / scale : 0;
    const long long rest = scale != 0 ? shown % scale : 0;
    // The sign is taken from the remainder, so values between -1 and 0 keep their minus: -5 with
    // scale 100 gives "-0.05".
    if (rest < 0)
        print(out, "-%lld.%0*lld", std::llabs(whole), digits, -rest);
    else
        print(out, "%lld.%0*lld", whole, digits, rest);
    const int cut = desc->displayCut;
    if (cut > 0) {
        // A leading minus does not count toward the cut: cut 4 turns "12.345" into "12.3".
        const std::size_t keep = static_cast<std::size_t>(cut) + (out[0] == '-' ? 1 : 0);
        if (out.size() > keep)
            out.resize(keep);
    }
}

void Parameter_c::getDisplay(std::string& out) const
{
    // Preset so that any path that writes nothing leaves the error text.
    out = kErrorText;
    if (desc == nullptr || desc->format < 0)
        return;
    // Read once: the audio thread may store a new value meanwhile.
    const int shown = getValue();
    switch (desc->kind) {
    case kParaList:
    case kParaOnOff:
        // Without a name list the error text stays.
        if (desc->list != nullptr)
            formatEntry(out, shown);
        break;
    case kParaChannel:
        if (shown == kChannelAll)
            out = "all";
        else
            print(out, "%02d", shown + 1);
        break;
    case kParaKey:
        formatNote(out, shown);
        break;
    case kParaDb:
        formatDb(out, shown);
        break;
    case kParaText:
        formatText(out);
        break;
    case kParaString:
        formatString(out);
        break;
    case kParaPan:
        if (shown < 0)
            print(out, "%lld%% L", -static_cast<long long>(shown));
        else if (shown > 0)
            print(out, "  %d%% R", shown);
        else
            out = "< C >";
        break;
    default:
        // Numeric, array, no-value and any other kind are shown as numbers.
        formatNumber(out, shown);
        break;
    }
}
