// Start here for the generators. The wave set (WaveSet.h) is built once per
// process and sample rate (SharedWaveSet.h); each wave source (WaveROM3C_c)
// mixes two of its waves into 30 zone tables of its own; the oscillator
// (OscDigital3_c over Generator_c) reads a zone table per control tick,
// chosen from the frequency it plays, and adds into its output bus. The
// noise generator (OscNoiseWPB_c) reads a shared table of random values.
// The per-sample work lives in OscKernel.h and NoiseKernel.h.
//
// WaveBase_c: the wave modules' base, with the buffer tools of WaveTools.h.
#pragma once

#include "framework/Part.h"

class WaveBase_c : public Part_c {
public:
    virtual void removeDcAndSlope(float* values, int n, float sum);
    virtual void sumSamples(float* values, int n);
    virtual float integrate(float* values, int n);
    virtual void differentiate(float* values, int n);
    virtual float normaliseStereo(float* left, float* right, int n);
    virtual float normalise(float* values, int n);
};
