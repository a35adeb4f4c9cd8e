// What the processor and the operating system run, for code that picks a
// wider kernel at run time (SSE2 is the baseline every build assumes).
#pragma once

// True when the processor has AVX2 and the system saves the 256-bit
// registers across thread switches (both are needed to run AVX2 code).
bool processorRunsAvx2();
