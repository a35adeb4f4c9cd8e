// The product for the fuzz targets that drive it: a Morva_c under a product
// name of its own (so its settings values stay apart), with a host that
// answers only its version.
#pragma once

#include "plugin/product/Morva.h"

// The host callback of every fuzzed instance: its version, nothing else.
vst::VstIntPtr VSTCALLBACK fuzzHostCallback(vst::AEffect* effect, vst::VstInt32 opcode, vst::VstInt32 index,
                                            vst::VstIntPtr value, void* ptr, float opt);

class FuzzMorva : public Morva_c {
public:
    explicit FuzzMorva(const char* productName);

private:
    static SynthConfig config(const char* productName);
};
