// Starting points shared by the sound tests: patches set through host
// parameters on a fresh instance, and the playing of one held note.
#pragma once

#include "HostedProduct.h"

namespace patch {

// Both oscillators play a sine on both of their waves, the chorus passes
// the dry signal only: the output is one clean tone per note.
void sines(HostedProduct& product);

// One note held for `hold` seconds, then released, rendered for `total`.
Stereo holdNote(HostedProduct& product, int key, double hold, double total, int velocity = 127);

} // namespace patch
