// What the plug-in tells the host about itself, and what it learns of the host.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "plugin/synth/HostKind.h"
#include "plugin/synth/Synth.h"

namespace {

constexpr const char* kVendorName = "Vostrak";

// canDo answers 1 for each of these capability names; any other name, or a null name, gets -1.
constexpr const char* kPluginCanDo[] = {
    "receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent", "midiProgramNames",
};
// Breaks the build when a capability is added or removed without changing the count here.
static_assert(sizeof kPluginCanDo / sizeof kPluginCanDo[0] == 5, "one row per capability");

constexpr std::size_t kOutputLabelChars = 6;
constexpr std::size_t kIdLength = 4;
constexpr std::size_t kIdStep = 5; // four characters and a comma
// A nonzero version number of 999 or less is multiplied by ten until it passes 999. So "12" gives
// 1200, and 999 itself gives 9990, while 1000 stays 1000.
constexpr std::int64_t kMinVersionNumber = 999;
// Digits are capped as they are read, so a long run of digits stops at the largest 32-bit value
// instead of overflowing the final cast.
constexpr std::int64_t kMaxVersionNumber = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kStereoPinFlags = vst::kVstPinIsActive | vst::kVstPinIsStereo;
constexpr std::int32_t kMonoPinFlags = vst::kVstPinIsActive;

// The digits of the version text before its first blank or 'b', as a number
// scaled up to at least four digits ("3.3 64 bit" gives 3300); 0 when the
// digits make 0.
std::int32_t versionNumberOf(const std::string& text)
{
    std::int64_t number = 0;
    for (char c : text) {
        if (c == ' ' || c == 'b')
            break;
        // Digits count wherever they appear before the stop, and dots and letters other than 'b'
        // are skipped, so "1.2.3" gives 123 and then 1230.
        if (c >= '0' && c <= '9')
            number = std::min(number * 10 + (c - '0'), kMaxVersionNumber);
    }
    // Zero is returned as is, because multiplying it by ten would never pass the threshold and the
    // loop below would not end.
    if (number > kMinVersionNumber || number == 0)
        return static_cast<std::int32_t>(number);
    do
        number *= 10;
    while (number < kMinVersionNumber);
    return static_cast<std::int32_t>(number);
}

constexpr bool kBigEndian = true;
constexpr bool kLittleEndian = false;

// Packs the first four bytes of text into one 32-bit id. When bigEndian is set the first character
// is the highest byte ("ABCD" gives 0x41424344); otherwise it is the lowest (0x44434241). text
// must hold at least four bytes.
std::int32_t idFromText(const char* text, bool bigEndian)
{
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < kIdLength; ++i) {
        // The cast through unsigned char keeps bytes above 0x7F from sign-extending into the
        // higher bits.
        const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(text[i]));
        id |= bigEndian ? byte << (8 * (kIdLength - 1 - i)) : byte << (8 * i);
    }
    return static_cast<std::int32_t>(id);
}

} // namespace

void Synth::detectHost()
{
    // Zeroed first, so a host that writes nothing leaves both strings empty.
    std::memset(hostProduct, 0, sizeof hostProduct);
    std::memset(hostVendor, 0, sizeof hostVendor);
    getHostProductString(hostProduct);
    getHostVendorString(hostVendor);
    // The host writes at most a few dozen characters; never trust the end.
    hostProduct[kHostStringSize - 1] = 0;
    hostVendor[kHostStringSize - 1] = 0;
    // The host kind and version kept here are read by the host-specific cases elsewhere, such as
    // the Samplitude and Live checks in the parameter code.
    const HostIdentity identity = identifyHost(hostProduct, hostVendor, getHostVendorVersion());
    hostKind = identity.kind;
    hostVersion = identity.version;
}

Synth::VstInt32 Synth::canDo(char* text)
{
    if (text == nullptr)
        return -1;
    for (const char* capability : kPluginCanDo) {
        if (std::strcmp(capability, text) == 0)
            return 1;
    }
    return -1;
}

bool Synth::getEffectName(char* name)
{
    // The result only reports whether a buffer was given; the name is the product name cut to the
    // host's limit.
    copyToHost(name, productName.c_str(), vst::kVstMaxEffectNameLen);
    return name != nullptr;
}

bool Synth::getVendorString(char* text)
{
    copyToHost(text, kVendorName, vst::kVstMaxVendorStrLen);
    return text != nullptr;
}

bool Synth::getProductString(char* text)
{
    copyToHost(text, productName.c_str(), vst::kVstMaxProductStrLen);
    return text != nullptr;
}

Synth::VstInt32 Synth::getVendorVersion()
{
    return versionNumberOf(versionText);
}

Synth::VstInt32 Synth::getPlugCategory()
{
    return vst::kPlugCategSynth;
}

// Named pins are made once there is more than one stereo pair or any mono output. With
// stereoOutputs 2 and monoOutputs 2 there are six pins: 0-1 are "xy S01", 2-3 "xy S02", 4 "xy M01"
// and 5 "xy M02", where xy are the product name's first two characters.
bool Synth::getOutputProperties(VstInt32 index, vst::VstPinProperties* properties)
{
    if (properties == nullptr)
        return false;
    // A name shorter than two characters is padded with blanks in the label.
    const char first = productName.size() > 0 ? productName[0] : ' ';
    const char second = productName.size() > 1 ? productName[1] : ' ';
    char label[vst::kVstMaxLabelLen] = {};
    if (stereoOutputs > 1 || monoOutputs > 0) {
        const int outputs = 2 * stereoOutputs + monoOutputs;
        // An index outside the pins is clamped to the nearest one, so with six pins index 9
        // describes pin 5.
        const int i = std::clamp(static_cast<int>(index), 0, std::max(outputs - 1, 0));
        if (i < 2 * stereoOutputs) {
            std::snprintf(label, sizeof label, "%c%c S%02d", first, second, i / 2 + 1);
            properties->flags = kStereoPinFlags;
        } else {
            std::snprintf(label, sizeof label, "%c%c M%02d", first, second, i - 2 * stereoOutputs + 1);
            properties->flags = kMonoPinFlags;
        }
    } else {
        // A single stereo pair, or none declared, is labelled with the start of the product name
        // instead.
        copyToHost(label, productName.c_str(), kOutputLabelChars);
        properties->flags = kStereoPinFlags;
    }
    copyToHost(properties->label, label, vst::kVstMaxLabelLen - 1);
    return true;
}

bool Synth::isAcceptedId(std::int32_t id) const
{
    // acceptedIds is a comma-separated list of four-character ids. The loop stops once fewer than
    // four characters remain, so "ABCD,EFGH" (nine characters) checks offsets 0 and 5, and a
    // trailing fragment is ignored.
    for (std::size_t at = 0; at + kIdLength <= acceptedIds.size(); at += kIdStep) {
        const char* entry = acceptedIds.c_str() + at;
        // An entry matches in either byte order.
        if (idFromText(entry, kBigEndian) == id || idFromText(entry, kLittleEndian) == id)
            return true;
    }
    return false;
}

// A null prefix or suffix counts as empty.
std::string Synth::makeParaName(const char* prefix, int n, const char* suffix)
{
    const std::string head = prefix != nullptr ? prefix : "";
    const std::string tail = suffix != nullptr ? suffix : "";
    // A negative n leaves the number out, joining prefix and suffix with one blank.
    if (n < 0)
        return head + " " + tail;
    // Otherwise the number is shown counting from 1, widened so the +1 cannot overflow: ("Osc", 0,
    // "Pitch") gives "Osc 1 Pitch".
    return head + " " + std::to_string(static_cast<long long>(n) + 1) + " " + tail;
}
