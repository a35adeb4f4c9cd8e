// The test host's Standard MIDI File reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MidiSequence.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MidiSequence sequence;
    std::string error;
    sequence.parse(std::vector<std::uint8_t>(data, data + size), error);
    return 0;
}
