// OLE for the lifetime of an object (a frame, an editor): initialised on the
// creating thread, and uninitialised only when that succeeded and only on
// that same thread, so a failed start or a destruction elsewhere never
// unbalances another owner's OLE state.
#pragma once

#include <cstdint>

class OleSession {
public:
    OleSession();
    ~OleSession();
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

    // True when OleInitialize succeeded for this session.
    bool isInitialised() const { return initialised; }

private:
    bool initialised = false;
    uint32_t threadId = 0;
};
