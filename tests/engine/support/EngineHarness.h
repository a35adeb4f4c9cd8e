// Offline engine harness: what an engine test needs to build one module
// without the synth or a host and to play it into a signal that the
// measurement helpers (support/SignalAnalysis.h) can judge.
//
//   FakeModuleHost host;
//   OscDigital3_c osc;  osc.bind(&host, nullptr);  ...
//   TestBus out(1);
//   osc.setOutputs(&out, 0);
//   std::vector<float> signal = renderMono(out, 44100, [&](int n) { osc.render(n); });
//
// Rendering runs block by block with flush-to-zero set, as the plug-in does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/voice/InBuffer2.h"
#include "framework/ModuleHost.h"
#include "framework/TuningTable.h"

namespace enginetest {

// The plug-in's block size; renderers use it unless told otherwise.
constexpr int kBlockFrames = 64;
// One control value per 8 frames (the voice's control tick).
constexpr int kTickFrames = 8;

// A ModuleHost_i that records what modules ask of it.
class FakeModuleHost : public ModuleHost_i {
public:
    void routeEvent(Part_c* part, int instance) override;
    void notifyParaChange(int code, int set, Part_c* part, int para) override;
    void redrawModulePara(Part_c* part, int set, int para) override;
    double getTempo() const override { return tempo; }

    double tempo = 120.0;
    int routeEvents = 0;
    int paraChanges = 0; // notifyParaChange calls
    int redraws = 0;
    Part_c* lastPart = nullptr;
    int lastPara = -1;
};

// Equal temperament, note 69 at `a4` Hz.
class EqualTuning : public TuningTable_i {
public:
    explicit EqualTuning(float a4 = 440.0f) : a4(a4) {}
    float getFrequency(float note) const override;

private:
    float a4;
};

// An owned bus of the test's own, begun for a first block.
class TestBus : public InBuffer2_c {
public:
    explicit TestBus(int channels = 1, int frames = kBlockFrames, const char* name = "test");
};

// Renders `frames` frames in blocks of at most blockFrames: per block the
// bus's block begins, render(n) runs, and the bus's content (channel 0, or
// the mono mix of wide content) is appended. Flush-to-zero is set throughout.
std::vector<float> renderMono(InBuffer2_c& bus, int frames, const std::function<void(int)>& render,
                              int blockFrames = kBlockFrames);

struct StereoSignal {
    std::vector<float> left;
    std::vector<float> right;
};
// The same for the bus's stereo content (mono content lands in both sides).
StereoSignal renderStereo(InBuffer2_c& bus, int frames, const std::function<void(int)>& render,
                          int blockFrames = kBlockFrames);

// A control stream as the voice writes it: one value per tick for a block.
struct ControlStream {
    static constexpr int kTicks = 1024 / kTickFrames;
    float values[kTicks];
    explicit ControlStream(float value = 0.0f) { fill(value); }
    void fill(float value);
    float* data() { return values; }
};

} // namespace enginetest
