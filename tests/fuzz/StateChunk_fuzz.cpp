// The state chunk from the host: raw bytes or damaged versions of a valid
// bank or program (words replaced by sizes 0, 4, 11, huge and negative,
// complemented orders, truncations) handed to setChunk of the test product
// or of the product itself. A load must not crash, hang or read outside the
// data; afterwards the instance still makes a chunk that gives another
// instance the same sound and that it reads back into the same bytes.
// The first byte: bit 0 program, bit 1 damaged valid chunk, bit 2 the product.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "StateFuzzSupport.h"
#include "support/StateChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const statefuzz::Product product = (data[0] & 4) ? statefuzz::Product::kMorva : statefuzz::Product::kTest;
    Synth& synth = statefuzz::instance(product);
    const bool program = (data[0] & 1) != 0;
    std::vector<unsigned char> chunk;
    if ((data[0] & 2) == 0)
        chunk.assign(data + 1, data + size);
    else
        chunk = statefuzz::mutate(statefuzz::validChunk(product, program), data + 1, size - 1);
    // An exact copy in its own allocation, so that any read past it is caught.
    std::vector<unsigned char> exact(chunk);
    synth.setChunk(exact.empty() ? nullptr : exact.data(), static_cast<int>(exact.size()), program);
    synth.runIdleCmds();

    void* saved = nullptr;
    const int savedSize = synth.getChunk(&saved, false);
    if (savedSize > 0) {
        std::vector<unsigned char> again(static_cast<const unsigned char*>(saved),
                                         static_cast<const unsigned char*>(saved) + savedSize);
        Synth& recaller = statefuzz::recallInstance(product);
        recaller.setChunk(again.data(), savedSize, false);
        const std::string difference = soundDifference(synth, recaller);
        if (!difference.empty()) {
            std::fprintf(stderr, "recalled sound differs: %s\n", difference.c_str());
            std::abort();
        }
        synth.setChunk(again.data(), savedSize, false);
        // Whatever a load left is a fixed point of the instance's own chunk.
        void* recalled = nullptr;
        const int recalledSize = synth.getChunk(&recalled, false);
        if (recalledSize != savedSize || std::memcmp(recalled, again.data(), again.size()) != 0)
            std::abort();
    }
    return 0;
}
