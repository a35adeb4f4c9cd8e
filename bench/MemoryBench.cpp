// Heap held by one plug-in instance with its editor closed: the first
// instance also builds the shared wave set, the second shows what each
// further instance costs. Opened, at 44.1 kHz, 512-frame blocks, resumed.
// Figures from the C library's allocator (heap and mapped blocks in use).
#include <malloc.h>

#include <cstdio>
#include <vector>

#include "plugin/vst/PluginEntry.h"

namespace {

vst::VstIntPtr VSTCALLBACK hostCallback(vst::AEffect*, vst::VstInt32 opcode, vst::VstInt32, vst::VstIntPtr, void*,
                                        float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

double heapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

vst::AEffect* openInstance()
{
    vst::AEffect* effect = createPluginInstance(&hostCallback);
    if (effect == nullptr)
        return nullptr;
    effect->dispatcher(effect, vst::effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    effect->dispatcher(effect, vst::effSetBlockSize, 0, 512, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    return effect;
}

} // namespace

int main()
{
    std::vector<vst::AEffect*> instances;
    double before = heapMegabytes();
    for (const char* name : {"first instance (with the shared wave set)", "each further instance"}) {
        vst::AEffect* effect = openInstance();
        if (effect == nullptr) {
            std::fprintf(stderr, "the plug-in could not be created\n");
            return 1;
        }
        instances.push_back(effect);
        const double after = heapMegabytes();
        std::printf("%-42s %7.2f MB\n", name, after - before);
        before = after;
    }
    for (vst::AEffect* effect : instances) {
        effect->dispatcher(effect, vst::effMainsChanged, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
    }
    return 0;
}
