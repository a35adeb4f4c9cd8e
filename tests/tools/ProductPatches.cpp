#include "ProductPatches.h"

#include "ProductParameters.h"

namespace patch {

void sines(HostedProduct& product)
{
    for (const HostParameter& wave : {host::kOsc1Wave1, host::kOsc2Wave1, host::kOsc1Wave2, host::kOsc2Wave2})
        product.set(wave, host::kSine);
    product.set(host::kChorusWet, 0);
}

Stereo holdNote(HostedProduct& product, int key, double hold, double total, int velocity)
{
    return product.play({midi::noteOn(0.0, key, velocity), midi::noteOff(hold, key)}, total);
}

} // namespace patch
