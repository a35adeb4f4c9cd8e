#include "vstgui/OleSession.h"

#include <windows.h>

#include <ole2.h>

OleSession::OleSession() : threadId(GetCurrentThreadId())
{
    // S_FALSE (already initialised on this thread) also takes a count to give back.
    initialised = SUCCEEDED(OleInitialize(nullptr));
}

OleSession::~OleSession()
{
    if (initialised && GetCurrentThreadId() == threadId)
        OleUninitialize();
}
