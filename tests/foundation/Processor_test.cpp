// The processor check against the compiler's own reading of the processor,
// which also asks the system whether it saves the AVX registers.
#include "foundation/Processor.h"

#include <gtest/gtest.h>

namespace {

TEST(Processor, RunsAvx2AsTheCompilersCheckReads)
{
    __builtin_cpu_init();
    EXPECT_EQ(processorRunsAvx2(), __builtin_cpu_supports("avx2") != 0);
}

} // namespace
