// The plug-in's own random numbers: the classic linear congruential
// generator with the C library's 15-bit range, identical on every build.
// One process-wide state, safe to use from several threads.
#pragma once

constexpr int kMorvaRandMax = 32767;

// Seeds the generator (the state starts as if seeded with 1).
void morvaSrand(unsigned seed);
// next = next * 1103515245 + 12345; result (next / 65536) % 32768.
int morvaRand();
