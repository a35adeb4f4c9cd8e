// Host calls into the product: event lists with any offsets, holes and
// counts, parameter sets and queries at any index with any value, blocks of
// any length. Nothing may be written outside the host's buffers (the
// sanitizers watch), every text stays within its cap, and the output stays
// finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzMorva.h"

namespace {

constexpr int kMaxBlock = 4096;
constexpr std::size_t kNameCap = 32;
constexpr std::size_t kTextCap = 23;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

std::int32_t read32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | p[i];
    return static_cast<std::int32_t>(v);
}

struct Host {
    FuzzMorva* synth = nullptr;
    vst::AEffect* effect = nullptr;
    std::vector<vst::VstMidiEvent> events = std::vector<vst::VstMidiEvent>(Synth::kMaxEventsPerList);
    std::vector<char> list = std::vector<char>(sizeof(vst::VstEvents) + sizeof(void*) * Synth::kMaxEventsPerList);
    std::vector<float> left = std::vector<float>(kMaxBlock + 16);
    std::vector<float> right = std::vector<float>(kMaxBlock + 16);
};

Host& host()
{
    static Host* made = [] {
        const std::string folder = (std::filesystem::temp_directory_path() / "morva-host-events-fuzz").string();
        std::filesystem::create_directories(folder);
        setenv("MORVA_SETTINGS_DIR", folder.c_str(), 1);
        auto* h = new Host;
        h->synth = new FuzzMorva("MorvaHostEventsFuzz");
        h->effect = h->synth->getAeffect();
        h->effect->dispatcher(h->effect, vst::effOpen, 0, 0, nullptr, 0.0f);
        h->effect->dispatcher(h->effect, vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        h->effect->dispatcher(h->effect, vst::effSetBlockSize, 0, kMaxBlock, nullptr, 0.0f);
        h->effect->dispatcher(h->effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
        return h;
    }();
    return *made;
}

void checkText(Host& h, vst::VstInt32 opcode, vst::VstInt32 index, std::size_t cap)
{
    char buffer[128];
    std::memset(buffer, 0x7f, sizeof buffer);
    h.effect->dispatcher(h.effect, opcode, index, 0, buffer, 0.0f);
    check(std::memchr(buffer, 0, cap + 1) != nullptr);
}

// A block: guard frames around the host's buffers must stay untouched.
void render(Host& h, int frames)
{
    constexpr float kGuard = 1234.5f;
    h.left[static_cast<std::size_t>(frames)] = kGuard;
    h.right[static_cast<std::size_t>(frames)] = kGuard;
    float* outputs[2] = {h.left.data(), h.right.data()};
    h.effect->processReplacing(h.effect, nullptr, outputs, frames);
    check(h.left[static_cast<std::size_t>(frames)] == kGuard && h.right[static_cast<std::size_t>(frames)] == kGuard);
    for (int i = 0; i < frames; ++i)
        check(std::isfinite(h.left[static_cast<std::size_t>(i)]) &&
              std::isfinite(h.right[static_cast<std::size_t>(i)]));
}

} // namespace

// Records of 8 bytes, by their first byte's top bits:
//   00 event: offset (int32), status, data 1, data 2 - appended to the list
//   01 hole: a null entry in the list
//   10 parameter: index (int32), value byte (255: not a number), then the
//      name, label and display of the index
//   11 block: the list goes out with the count in byte 1 x 64 added (a count
//      beyond the entries), then a block of (bytes 2-3) % 4096 + 1 frames
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Host& h = host();
    auto* list = reinterpret_cast<vst::VstEvents*>(h.list.data());
    vst::VstEvent** slots = list->events;
    int count = 0;
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        const std::uint8_t* r = data + at;
        switch (r[0] >> 6) {
        case 0:
        case 1:
            if (count >= Synth::kMaxEventsPerList)
                break;
            if ((r[0] >> 6) == 1) {
                slots[count++] = nullptr;
                break;
            }
            h.events[static_cast<std::size_t>(count)] = vst::VstMidiEvent{};
            h.events[static_cast<std::size_t>(count)].type = vst::kVstMidiType;
            h.events[static_cast<std::size_t>(count)].byteSize = sizeof(vst::VstMidiEvent);
            h.events[static_cast<std::size_t>(count)].deltaFrames = read32(r + 1);
            std::memcpy(h.events[static_cast<std::size_t>(count)].midiData, r + 5, 3);
            slots[count] = reinterpret_cast<vst::VstEvent*>(&h.events[static_cast<std::size_t>(count)]);
            ++count;
            break;
        case 2: {
            const std::int32_t index = read32(r + 1);
            const float value = r[5] == 255 ? std::nanf("") : static_cast<float>(r[5]) / 254.0f;
            h.effect->setParameter(h.effect, index, value);
            check(h.effect->getParameter(h.effect, index) >= 0.0f);
            checkText(h, vst::effGetParamName, index, kNameCap);
            checkText(h, vst::effGetParamLabel, index, kTextCap);
            checkText(h, vst::effGetParamDisplay, index, kTextCap);
            break;
        }
        default: {
            // Slots past `count` stay from earlier lists or null: the plug-in
            // reads at most kMaxEventsPerList of them.
            for (int i = count; i < Synth::kMaxEventsPerList; ++i)
                slots[i] = nullptr;
            list->numEvents = count + r[1] * 64;
            h.effect->dispatcher(h.effect, vst::effProcessEvents, 0, 0, list, 0.0f);
            render(h, (r[2] | r[3] << 8) % kMaxBlock + 1);
            h.effect->dispatcher(h.effect, vst::effIdle, 0, 0, nullptr, 0.0f);
            count = 0;
            break;
        }
        }
    }
    return 0;
}
