// The reference-counted base of every GUI object, and the messages that
// views send each other. A message is the address of one of the process-wide
// texts below and is compared by pointer, never by content.
#pragma once

#include <cstdint>

extern const char* const kMsgCheckIfViewContainer; // a container answers 1
extern const char* const kMsgNewFocusView;
extern const char* const kMsgOldFocusView;
extern const char* const kMsgLooseFocus;

enum CMessageResult {
    kMessageUnknown = 0,
    kMessageNotified = 1,
};

class CBaseObject {
public:
    CBaseObject() { ++liveObjects; }
    CBaseObject(const CBaseObject&) : nbReference(1) { ++liveObjects; }
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject() { --liveObjects; }

    // Gives back one reference; the object destroys itself when it was the last.
    virtual void forget()
    {
        if (--nbReference == 0)
            delete this;
    }
    // Takes one more reference.
    virtual void remember() { ++nbReference; }
    int32_t getNbReference() const { return nbReference; }

    // Answers a message from another object; 0 unless a class knows it.
    virtual CMessageResult notify(CBaseObject* sender, const char* message) { return kMessageUnknown; }

    // Number of GUI objects alive in this module (the standard fonts included); for leak checks.
    static int32_t getLiveObjectCount() { return liveObjects; }

private:
    int32_t nbReference = 1;
    static inline int32_t liveObjects = 0;
};
