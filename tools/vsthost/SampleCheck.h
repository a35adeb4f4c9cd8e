// How the test host judges one output sample. The plug-in leaves the
// processor's flush-to-zero and denormals-are-zero modes set, under which a
// float comparison sees a denormal as zero: samples are told apart by their
// bits, never by arithmetic.
#pragma once

#include <cstdint>
#include <cstring>

enum class SampleKind { Zero, Normal, Denormal, Infinite, NotANumber };

inline std::uint32_t sampleBits(float sample)
{
    std::uint32_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    return bits;
}

inline SampleKind classifySample(float sample)
{
    constexpr std::uint32_t kExponent = 0x7F800000u;
    constexpr std::uint32_t kMantissa = 0x007FFFFFu;
    const std::uint32_t bits = sampleBits(sample);
    const std::uint32_t exponent = bits & kExponent;
    const std::uint32_t mantissa = bits & kMantissa;
    if (exponent == kExponent)
        return mantissa != 0 ? SampleKind::NotANumber : SampleKind::Infinite;
    if (exponent == 0)
        return mantissa != 0 ? SampleKind::Denormal : SampleKind::Zero;
    return SampleKind::Normal;
}
