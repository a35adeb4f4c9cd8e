/*
 * Builds a Morva_c for fuzzing from the default config with a given product name. Its host
 * callback answers only the version query and returns 0 for everything else.
 */
#include "FuzzMorva.h"

vst::VstIntPtr VSTCALLBACK fuzzHostCallback(vst::AEffect*, vst::VstInt32 opcode, vst::VstInt32, vst::VstIntPtr, void*,
                                            float)
{
    return opcode == vst::audioMasterVersion ? vst::kVstVersion : 0;
}

FuzzMorva::FuzzMorva(const char* productName) : Morva_c(&fuzzHostCallback, config(productName)) {}

SynthConfig FuzzMorva::config(const char* productName)
{
    SynthConfig c = Morva_c::makeConfig();
    c.productName = productName;
    return c;
}
