// Per-sample kernels of the noise generator. Every colour reads a shared
// table of 512 random values (x, the index wrapping at the end) and ends in
// the same one-pole high-pass, y - s with s += k1 y (k1 = 60 / fs), so no
// colour carries an offset. The amplitude a is read once per 8 frames.
//   White: y = a x
//   Pink:  per tick the index jumps to rand & 255 and a is x 0.6; per frame
//          w = c x + w + d (c = 11000 / fs, clamped to 0..1; d pulls w back
//          by 5 % of its excess beyond +-0.5, fixed per tick); y = a w
//   Brown: a is x 25; two one-poles: u += k2 (a x - u) (150 Hz), v += k3 (u - v) (10 kHz); y = v
#pragma once

namespace noise {

constexpr int kTableSize = 512;
constexpr int kTickFrames = 8;

// A 15-bit random source (0..32767).
using RandomFn = int (*)();

struct State {
    int index = 0;
    float s = 0.0f;  // high-pass state
    float w = 0.0f;  // pink random walk
    float a1 = 0.0f; // brown low-passes
    float a2 = 0.0f;
};

struct Coefs {
    float k1 = 0.0f;   // 60 / fs
    float k2 = 0.0f;   // 150 / fs
    float k3 = 0.0f;   // 10000 / fs
    float pink = 0.0f; // 11000 / fs, clamped to 0..1
};
Coefs coefsFor(float fs);

// amps: one value per tick, or null for amplitude 1. Each adds n frames into out.
void renderWhite(State& st, const Coefs& k, const float* table, const float* amps, float* out, int n);
void renderPink(State& st, const Coefs& k, const float* table, const float* amps, float* out, int n, RandomFn rnd);
void renderBrown(State& st, const Coefs& k, const float* table, const float* amps, float* out, int n);
// After a white or brown block: an index within 64 of the end restarts at rand & 255.
void restartNearEnd(State& st, RandomFn rnd);

} // namespace noise
