// The items of a drag in progress, as views see them in onDragEnter,
// onDragMove and onDrop: dropped files (shortcuts resolved) and text, each
// handed out as a UTF-8 text that stays valid until the next call.
#pragma once

#include "vstgui/CBaseObject.h"

class CDragContainer : public CBaseObject {
public:
    enum CDragType {
        kFile = 0,
        kText,
        kUnicodeText,
        kUnknown = -1,
        kError = -2,
    };

    // Restarts at the first item; as next.
    virtual void* first(long& size, long& type) = 0;
    // The next item's UTF-8 text with its length and type; null after the last.
    virtual void* next(long& size, long& type) = 0;
    virtual long getType(long index) const = 0;
    virtual long getCount() = 0;
};
