// The largest single allocation made through operator new since reset(), so
// that a test can show that a loader never allocates what untrusted data
// claims. Under AddressSanitizer the sanitizer's operators stay in place and
// the measure stays 0.
#pragma once

#include <cstddef>

namespace largest_allocation {
void reset();
std::size_t get();
} // namespace largest_allocation
