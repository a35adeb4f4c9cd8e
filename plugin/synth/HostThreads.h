// Which of the host's threads is calling, as the host's own calls show it.
// A thread that opens an instance, serves its idle time, loads or saves its
// state or drives its editor is a user-interface thread (also when it renders
// too: a host that runs everything on one thread, a test). Any other thread
// is taken for an audio thread: it never waits and hands user-interface work
// over. The thread that renders a block of an instance is known to the
// instance itself (Synth::isRenderingHere).
#pragma once

namespace hostthread {

void markUserInterface();
bool isUserInterface();

} // namespace hostthread
