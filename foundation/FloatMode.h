// The processor's denormal handling for audio code: flush-to-zero and
// denormals-are-zero, set at the start of every audio block (and left set).
#pragma once

#include <cstdint>

// Sets the FTZ and DAZ bits of the SSE control register.
void setFlushToZero();
// True when both bits are set.
bool isFlushToZeroSet();

// Sets the bits for a scope and restores the previous mode after it; for
// tests and offline tools that render outside the plug-in's block call.
class ScopedFlushToZero {
public:
    ScopedFlushToZero();
    ~ScopedFlushToZero();
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
    std::uint32_t saved;
};
