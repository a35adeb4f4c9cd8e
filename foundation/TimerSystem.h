// The platform half of Timer_c: one system timer per slot, calling that
// slot's procedure. Used by Timer.cpp only.
#pragma once

#include <cstdint>

// A running timer calling the slot's procedure every intervalMs; 0 on failure.
std::uintptr_t createSystemTimer(int slot, int intervalMs);
void killSystemTimer(std::uintptr_t id);
// POSIX: fires the due timers; Windows: nothing (the message loop does).
void fireDueSystemTimers();
