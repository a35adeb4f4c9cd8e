// Which of the host's threads is calling, as the host's own calls show it.
// A thread that enters processReplacing, process or processEvents is an
// audio thread; a thread that opens an instance, serves its idle time, loads
// or saves its state or drives its editor is a user-interface thread. A
// thread that did both (a host that runs everything on one thread, a test)
// counts as a user-interface thread. A thread that did neither is taken for
// an audio thread: it never waits and hands user-interface work over.
//
// While a thread renders a block of an instance (or hands it an event list)
// it is that instance's render thread: what it does to the engine then needs
// no hand-over.
#pragma once

namespace hostthread {

void markAudio();
void markUserInterface();
bool isUserInterface();

// Marks the calling thread as rendering `instance` for its lifetime (scopes nest).
class RenderScope {
public:
    explicit RenderScope(const void* instance);
    ~RenderScope();
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;

private:
    const void* outer;
};

// True while the calling thread is inside a RenderScope of `instance`.
bool isRendering(const void* instance);

} // namespace hostthread
