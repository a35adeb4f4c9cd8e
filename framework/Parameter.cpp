/*
 * Holds one parameter's integer value over a shared or private descriptor, with the conversions to
 * a scaled float, a normalised position, a gain and list entry names. Every initialiser rewrites
 * the descriptor and ends by storing the default. Every value change ends in storeValue, which
 * packs the integer and its scaled float into one word. setMin and setMax first make the
 * descriptor private, so other parameters on the shared one keep their range. A private copy is
 * marked by a non-null source, and only such copies are freed by release, setDesc and the
 * assignment operator.
 */
#include "framework/Parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/UnitClamp.h"

namespace {

// 2^(1/30): one 0.2 dB level step, so 30 steps double the gain.
constexpr float kLevelStepFactor = 1.0233738f;
// Curves closer to 0 than this are linear.
constexpr float kLinearCurve = 0.01f;
// Two entries, each kOnOffWidth characters wide, so index 0 is "Off" and index 1 is "On ".
constexpr const char kOnOffList[] = "OffOn ";
constexpr int kOnOffWidth = 3;
// The array length is kept in the 16-bit format field, so it cannot exceed this.
constexpr int kMaxArrayLength = 32767;

// Takes a 64-bit value so callers can pass sums or products of ints without overflowing before the
// clamp.
int clampTo(std::int64_t v, int lo, int hi)
{
    if (v > hi)
        return hi;
    if (v < lo)
        return lo;
    return static_cast<int>(v);
}

bool isCurved(float c)
{
    return c > kLinearCurve || c < -kLinearCurve;
}

// Exponentiation by squaring, as the level gain has always been computed.
float levelGain(int steps)
{
    // The magnitude is taken in unsigned arithmetic, so even the most negative int negates without
    // overflow. Example: 30 steps give about 2.0 and -30 steps about 0.5.
    std::uint32_t n = steps < 0 ? 0u - static_cast<std::uint32_t>(steps) : static_cast<std::uint32_t>(steps);
    float result = 1.0f;
    float base = kLevelStepFactor;
    while (n != 0) {
        if (n & 1u)
            result *= base;
        base *= base;
        n >>= 1;
    }
    return steps < 0 ? 1.0f / result : result;
}

int scaleFor(int decimals)
{
    // Rounds the double power to the nearest int: 2 decimals give 100, and the maximum of 8 gives
    // 10^8, which still fits an int.
    return static_cast<int>(std::pow(10.0, decimals) + 0.5);
}

} // namespace

Parameter_c::Parameter_c(const Parameter_c& other)
    : desc(other.desc), stored(other.stored), entryNamed(other.entryNamed), text(other.text), array(other.array)
{
    // A shared descriptor is only pointed at. A private one is duplicated, and the duplicate keeps
    // the same source, so release still returns to the shared descriptor.
    if (desc != nullptr && desc->source != nullptr)
        desc = new ParaDesc_c(*other.desc);
}

Parameter_c& Parameter_c::operator=(const Parameter_c& other)
{
    if (this == &other)
        return *this;
    // Frees this parameter's own private copy first; the other's private copy is then replaced by
    // a fresh duplicate just below.
    setDesc(other.desc);
    if (desc != nullptr && desc->source != nullptr)
        desc = new ParaDesc_c(*other.desc);
    stored = other.stored;
    entryNamed = other.entryNamed;
    text = other.text;
    array = other.array;
    return *this;
}

Parameter_c::~Parameter_c()
{
    // Qualified so this class's own release runs.
    Parameter_c::release();
}

void Parameter_c::release()
{
    // Swapping with empty objects frees the capacity, which clear would keep.
    std::string().swap(text);
    std::vector<float>().swap(array);
    // A private copy is deleted and desc goes back to the shared descriptor it was copied from; a
    // shared one is never deleted here.
    if (desc != nullptr && desc->source != nullptr) {
        ParaDesc_c* shared = desc->source;
        delete desc;
        desc = shared;
    }
}

void Parameter_c::setDesc(ParaDesc_c* newDesc)
{
    // Only a private copy is deleted, and not when it is the descriptor being attached.
    if (desc != nullptr && desc->source != nullptr && desc != newDesc)
        delete desc;
    desc = newDesc;
}

// False only without a descriptor. An already private copy is kept; otherwise the copy's source
// records the shared descriptor.
bool Parameter_c::makeDescPrivate()
{
    if (desc == nullptr)
        return false;
    if (desc->source == nullptr) {
        auto* copy = new ParaDesc_c(*desc);
        copy->source = desc;
        desc = copy;
    }
    return true;
}

// ---- Initialisers ----

namespace {
// A fresh descriptor for a new definition; a private copy stays private.
void clearDesc(ParaDesc_c& d, std::int32_t kind, const char* name)
{
    // Keeps source across the reset, so a private copy stays private and release can still find
    // the shared one.
    ParaDesc_c* source = d.source;
    d = ParaDesc_c{};
    d.source = source;
    d.kind = kind;
    d.name = name;
}

// A max below min is raised to min and def is clamped: min 5, max 2, def 9 give 5..5 with def 5.
void setRange(ParaDesc_c& d, int min, int max, int def)
{
    d.min = min;
    d.max = std::max(min, max);
    d.def = clampTo(def, d.min, d.max);
}
} // namespace

void Parameter_c::resetBuffers()
{
    text.clear();
    entryNamed = false;
    array.clear();
}

void Parameter_c::initNumeric(const char* name, const char* unit, float curve, int min, int max, int decimals, int def,
                              int displayCut)
{
    if (desc == nullptr)
        return;
    clearDesc(*desc, kParaNumeric, name);
    desc->unit = unit;
    // A non-finite curve is treated as linear.
    desc->curve = std::isfinite(curve) ? curve : 0.0f;
    setRange(*desc, min, max, def);
    // Decimals are clamped to 0..kMaxDecimals; scale becomes 10^decimals.
    desc->format = static_cast<std::int16_t>(std::clamp(decimals, 0, kMaxDecimals));
    desc->scale = scaleFor(desc->format);
    desc->displayCut = static_cast<std::int16_t>(std::clamp(displayCut, -32768, 32767));
    resetBuffers();
    storeValue(desc->def);
}

void Parameter_c::initChannel(const char* name, int min, int max, int def)
{
    if (desc == nullptr)
        return;
    clearDesc(*desc, kParaChannel, name);
    setRange(*desc, min, max, def);
    resetBuffers();
    storeValue(desc->def);
}

void Parameter_c::initKey(const char* name, int min, int max, int format, int def)
{
    if (desc == nullptr)
        return;
    clearDesc(*desc, kParaKey, name);
    setRange(*desc, min, max, def);
    desc->flags = kParaNoteNames;
    desc->format = static_cast<std::int16_t>(std::clamp(format, 0, kMaxDecimals));
    desc->scale = scaleFor(desc->format);
    resetBuffers();
    storeValue(desc->def);
}

void Parameter_c::initDb(const char* name, int minDb, int maxDb, int def, bool extraBottomStep)
{
    if (desc == nullptr)
        return;
    clearDesc(*desc, kParaDb, name);
    desc->unit = "dB";
    // Bounds are given in dB and kept in 0.2 dB steps, but def is already in steps. Example:
    // -60..6 dB with the extra step gives -301..30, where -301 is the "-oo" step.
    setRange(*desc, minDb * 5 - (extraBottomStep ? 1 : 0), maxDb * 5, def);
    desc->flags = extraBottomStep ? kParaMinInfinite : 0u;
    resetBuffers();
    storeValue(desc->def);
}

bool Parameter_c::initList(const char* name, const char* unit, int min, int max, int width, int def, const char* list,
                           const char* const* secondNames)
{
    // Returns before touching the descriptor, so a rejected call leaves the old definition whole.
    if (desc == nullptr || list == nullptr || width < 1 || width > kMaxListWidth)
        return false;
    clearDesc(*desc, kParaList, name);
    desc->unit = unit;
    desc->list = list;
    desc->secondNames = secondNames;
    desc->format = static_cast<std::int16_t>(width);
    // The range never reaches past the last entry of the list.
    const int entries = std::max(listEntries(), 1);
    setRange(*desc, min, static_cast<int>(std::min<std::int64_t>(max, std::int64_t{min} + entries - 1)), def);
    resetBuffers();
    storeValue(desc->def);
    return true;
}

void Parameter_c::initOnOff(const char* name, int def)
{
    if (desc == nullptr)
        return;
    clearDesc(*desc, kParaOnOff, name);
    setRange(*desc, 0, 1, def);
    desc->format = kOnOffWidth;
    desc->list = kOnOffList;
    resetBuffers();
    storeValue(desc->def);
}

void Parameter_c::initText(const char* name, bool fileNameOnly, bool noExtension, const char* defText)
{
    if (desc == nullptr)
        return;
    clearDesc(*desc, kParaText, name);
    desc->unit = "";
    // The default text pointer stays in the descriptor so setDefault can restore it; a null
    // default leaves the text empty.
    desc->list = defText;
    desc->flags = (fileNameOnly ? kParaFileNameOnly : 0u) | (noExtension ? kParaNoExtension : 0u);
    resetBuffers();
    storeValue(0);
    setFromText(defText);
}

void Parameter_c::initString(const char* name, bool fileNameOnly, bool noExtension)
{
    if (desc == nullptr)
        return;
    clearDesc(*desc, kParaString, name);
    desc->flags = (fileNameOnly ? kParaFileNameOnly : 0u) | (noExtension ? kParaNoExtension : 0u);
    resetBuffers();
    storeValue(0);
}

void Parameter_c::initArray(const char* name, int length)
{
    if (desc == nullptr)
        return;
    clearDesc(*desc, kParaArray, name);
    desc->format = static_cast<std::int16_t>(std::clamp(length, 0, kMaxArrayLength));
    resetBuffers();
    // One float more than the length is allocated; getArrayLength still reports the length.
    array.assign(static_cast<std::size_t>(desc->format) + 1, 0.0f);
    storeValue(0);
}

void Parameter_c::initPan(const char* name, int min, int max, int def)
{
    if (desc == nullptr)
        return;
    clearDesc(*desc, kParaPan, name);
    setRange(*desc, min, max, def);
    resetBuffers();
    storeValue(desc->def);
}

void Parameter_c::initNoValue(const char* name)
{
    if (desc == nullptr)
        return;
    clearDesc(*desc, kParaNoValue, name);
    resetBuffers();
    storeValue(0);
}

// ---- Accessors ----

int Parameter_c::getMin() const
{
    // The accessors answer 0 or null when no descriptor is attached.
    return desc != nullptr ? desc->min : 0;
}

int Parameter_c::getMax() const
{
    return desc != nullptr ? desc->max : 0;
}

int Parameter_c::getFormat() const
{
    return desc != nullptr ? desc->format : 0;
}

int Parameter_c::getKind() const
{
    return desc != nullptr ? desc->kind : 0;
}

const char* Parameter_c::getNameList() const
{
    return desc != nullptr ? desc->list : nullptr;
}

bool Parameter_c::isOn() const
{
    return desc != nullptr && getValue() != 0;
}

bool Parameter_c::isInfinite() const
{
    if (desc == nullptr)
        return false;
    const int v = getValue();
    // True only at the bound whose infinite flag is set.
    return (v == desc->min && (desc->flags & kParaMinInfinite)) || (v == desc->max && (desc->flags & kParaMaxInfinite));
}

void Parameter_c::setMaxInfinite(bool on)
{
    if (desc == nullptr)
        return;
    if (on)
        desc->flags |= kParaMaxInfinite;
    else
        desc->flags &= ~static_cast<std::uint32_t>(kParaMaxInfinite);
}

int Parameter_c::getArrayLength() const
{
    if (desc == nullptr || array.empty())
        return 0;
    // The smaller of the descriptor's length and the buffer's item count. Kinds other than array
    // have an empty buffer and give 0.
    return std::min<int>(desc->format, static_cast<int>(array.size()) - 1);
}

float Parameter_c::getArrayItem(int i) const
{
    const int length = getArrayLength();
    if (length <= 0)
        return 0.0f;
    // The index is clamped, so indexes past either end read the first or last item.
    return array[static_cast<std::size_t>(std::clamp(i, 0, length - 1))];
}

void Parameter_c::setArrayItem(int i, float x)
{
    const int length = getArrayLength();
    if (length <= 0)
        return;
    // Out-of-range indexes write the first or last item, as in getArrayItem.
    array[static_cast<std::size_t>(std::clamp(i, 0, length - 1))] = x;
}

// ---- Values ----

float Parameter_c::normalizedOf(int v) const
{
    // Needs a descriptor; callers check it. An empty range gives 0. With a curve c, n becomes
    // log(1 + (e^c - 1)·n)/c, the inverse of the mapping in setNormalized.
    const std::int64_t range = std::int64_t{desc->max} - desc->min;
    float n = range >= 1 ? static_cast<float>(std::int64_t{v} - desc->min) / static_cast<float>(range) : 0.0f;
    const float c = desc->curve;
    if (isCurved(c))
        n = clampUnitPositiveZero(std::log(1.0f + (std::exp(c) - 1.0f) * n) / c);
    return n;
}

float Parameter_c::scaledOf(int v) const
{
    // A zero scale leaves the value unscaled.
    return desc->scale != 0 ? static_cast<float>(v) / static_cast<float>(desc->scale) : static_cast<float>(v);
}

float Parameter_c::gainOf(int v) const
{
    if (desc->kind != kParaDb)
        return 0.0f;
    // v counts 0.2 dB steps, so v = 30 (6 dB) gives a gain of about 2.0.
    return (v == desc->min && (desc->flags & kParaMinInfinite)) ? 0.0f : levelGain(v);
}

float Parameter_c::getNormalized() const
{
    return desc != nullptr ? normalizedOf(getValue()) : 0.0f;
}

float Parameter_c::getGain() const
{
    return desc != nullptr ? gainOf(getValue()) : 0.0f;
}

void Parameter_c::storeValue(int v)
{
    if (desc == nullptr)
        return;
    // The low 32 bits hold the value and the high 32 bits hold the float bits of value/scale (150
    // with 2 decimals gives 1.5), so one store writes both. Clearing entryNamed makes a list's
    // entry text follow the new value again.
    stored = static_cast<std::uint32_t>(v) | (std::uint64_t{std::bit_cast<std::uint32_t>(scaledOf(v))} << 32);
    entryNamed = false;
}

void Parameter_c::setValue(int v)
{
    if (desc == nullptr)
        return;
    // storeValue itself never clamps, so this is where the range is enforced.
    storeValue(clampTo(v, desc->min, desc->max));
}

void Parameter_c::setBool(bool b)
{
    // Stores 0 or 1 directly, without the clamp setValue applies.
    storeValue(b ? 1 : 0);
}

void Parameter_c::setNormalized(float x)
{
    if (desc == nullptr)
        return;
    x = clampUnitPositiveZero(x);
    const float c = desc->curve;
    if (isCurved(c))
        x = clampUnitPositiveZero(static_cast<float>((std::exp(double{c} * x) - 1.0) / (std::exp(double{c}) - 1.0)));
    int v = desc->min;
    if (desc->min < desc->max) {
        const float range = static_cast<float>(std::int64_t{desc->max} - desc->min);
        // Adding 0.1 before truncation lets values that fall just short of an integer reach it.
        // For negative t the net offset becomes -0.1, so truncation toward zero rounds the same
        // way. Example: -10..10 with x = 0.25 gives -4.9, which becomes -5.1 and then -5.
        float t = range * x + 0.1f + static_cast<float>(desc->min);
        if (t < 0.0f)
            t -= 0.2f;
        // Clamping in double before the cast keeps the conversion to a 64-bit integer in range.
        v = clampTo(static_cast<std::int64_t>(std::clamp<double>(std::trunc(t), desc->min, desc->max)), desc->min,
                    desc->max);
    }
    storeValue(v);
}

float Parameter_c::getDefaultNormalized() const
{
    // 0.5 without a descriptor or with an empty range. Unlike normalizedOf, the curved result here
    // is not clamped.
    if (desc == nullptr || desc->min >= desc->max)
        return 0.5f;
    float n = static_cast<float>(std::int64_t{desc->def} - desc->min) /
              static_cast<float>(std::int64_t{desc->max} - desc->min);
    const float c = desc->curve;
    if (isCurved(c))
        n = std::log(1.0f + (std::exp(c) - 1.0f) * n) / c;
    return n;
}

float Parameter_c::getStep(int direction) const
{
    if (desc == nullptr || desc->min >= desc->max)
        return 0.0f;
    const int v = getValue();
    const float n = normalizedOf(v);
    float s;
    // At the minimum the distance to the next value up is used, elsewhere the distance to the one
    // below; it is widened by 0.1%.
    if (v <= desc->min)
        s = (normalizedOf(v + 1) - n) * 1.001f;
    else
        s = (n - normalizedOf(v - 1)) * 1.001f;
    return direction > 0 ? s : -s;
}

void Parameter_c::setMax(int v)
{
    // A value equal to the current max or below min is ignored.
    if (desc == nullptr || v == desc->max || v < desc->min)
        return;
    if (desc->kind == kParaList) {
        // A list's max is capped at its last entry: with min 0 and 4 entries, setMax(9) gives 3.
        v = static_cast<int>(std::min<std::int64_t>(v, std::int64_t{desc->min} + std::max(listEntries(), 1) - 1));
        if (v == desc->max)
            return;
    }
    // Made private before writing, so other parameters on the shared descriptor keep their max.
    makeDescPrivate();
    desc->max = v;
    // The default and the current value are lowered to the new max if needed.
    desc->def = std::min(desc->def, v);
    storeValue(std::min(getValue(), v));
}

void Parameter_c::setMin(int v)
{
    if (desc == nullptr || v == desc->min || v > desc->max)
        return;
    const bool isList = desc->kind == kParaList;
    // A list's min can only rise, and only to an index inside the list.
    if (isList && (v < desc->min || std::int64_t{v} - desc->min >= listEntries()))
        return;
    const int oldMin = desc->min;
    makeDescPrivate();
    // The list pointer moves by whole entries, so entry 0 stays the name of min. Example: width 4
    // with min going from 0 to 2 moves it 8 characters. The copy was made private first, so the
    // shared pointer is untouched.
    if (isList)
        desc->list += static_cast<std::ptrdiff_t>(v - oldMin) * desc->format;
    desc->min = v;
    desc->def = std::max(desc->def, v);
    storeValue(std::max(getValue(), v));
}

void Parameter_c::setDefault()
{
    if (desc == nullptr)
        return;
    storeValue(desc->def);
    // After the value, each buffer kind returns to its default: the text from the default text,
    // the array to zeros, the string to empty.
    switch (desc->kind) {
    case kParaText:
        setFromText(desc->list);
        break;
    case kParaArray:
        std::fill(array.begin(), array.end(), 0.0f);
        break;
    case kParaString:
        text.clear();
        break;
    default:
        break;
    }
}

// ---- Names ----

int Parameter_c::listEntries() const
{
    if (desc == nullptr || desc->list == nullptr || desc->format <= 0)
        return 0;
    const std::size_t length = std::strlen(desc->list);
    // Rounds up, so a shorter last entry still counts: "OffOn " with width 3 gives 2 entries.
    return static_cast<int>((length + desc->format - 1) / desc->format);
}

std::string Parameter_c::entryTextOf(int v) const
{
    const int width = desc->format;
    const std::int64_t index = std::int64_t{v} - desc->min;
    if (desc->list == nullptr || width <= 0 || index < 0 || index >= listEntries())
        return std::string();
    const char* entry = desc->list + index * width;
    // An entry ends at its width or at the first NUL, whichever comes first.
    return std::string(entry, strnlen(entry, static_cast<std::size_t>(width)));
}

std::string Parameter_c::currentEntryText() const
{
    return entryNamed ? text : entryTextOf(getValue());
}

int Parameter_c::findIn(const char* list, const char* name) const
{
    const int width = desc->format;
    if (list == nullptr || name == nullptr || name[0] == 0 || width <= 0)
        return -1;
    // Only a match that starts on an entry boundary counts; other matches are skipped and the
    // search resumes one character later. A prefix matches too: "On" in "OffOn " with width 3
    // gives index 1.
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name)) {
        const std::ptrdiff_t offset = p - list;
        if (offset % width == 0)
            return static_cast<int>(offset / width);
    }
    return -1;
}

int Parameter_c::findName(const char* name) const
{
    if (desc == nullptr || (desc->kind != kParaList && desc->kind != kParaOnOff))
        return kNameNotFound;
    // Only list and on/off kinds have names; other kinds give kNameNotFound.
    const int index = findIn(desc->list, name);
    return index < 0 ? kNameNotFound : desc->min + index;
}

void Parameter_c::setByName(const char* given)
{
    if (desc == nullptr)
        return;
    // Matched as it is kept: no longer than an entry, so that the kept name,
    // read again, finds what this one found.
    const std::string kept(given != nullptr ? given : "", given != nullptr ? strnlen(given, desc->format) : 0);
    const char* name = kept.c_str();
    const int found = findName(name);
    if (found != kNameNotFound) {
        setValue(found);
    } else if (desc->secondNames != nullptr) {
        // The extra lists are tried in order and the first match wins. If none matches, the value
        // is left unchanged, unlike the default used when there are no extra lists.
        for (const char* const* list = desc->secondNames; *list != nullptr; ++list) {
            const int index = findIn(*list, name);
            if (index >= 0) {
                setValue(desc->min + index);
                break;
            }
        }
    } else {
        setValue(desc->def);
    }
    // Kept as given, so that a name that matched nothing is written back unchanged.
    if (desc->kind == kParaList) {
        text = kept;
        entryNamed = true;
    }
}
