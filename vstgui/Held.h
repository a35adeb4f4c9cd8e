// Held<T>: one reference on a reference-counted GUI object (a CBaseObject),
// given back when the holder is reset, assigned another object or destroyed.
// A new object is handed over with adopt() in the statement that creates it:
//     fonts[i] = Held<CFontDesc>::adopt(new CFontDesc("Arial", size));
// an object someone else keeps alive is held with share(). Copies take a
// reference of their own; a moved-from holder is empty.
#pragma once

#include <utility>

template <class T> class Held {
public:
    Held() = default;
    Held(const Held& other) : object(other.object)
    {
        if (object)
            object->remember();
    }
    Held(Held&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    // The object taken before is given back after the new one is held.
    Held& operator=(Held other) noexcept
    {
        std::swap(object, other.object);
        return *this;
    }
    ~Held() { reset(); }

    // Takes over the reference the caller has (a new object's first one).
    static Held adopt(T* object)
    {
        Held held;
        held.object = object;
        return held;
    }
    // Takes a reference of its own.
    static Held share(T* object)
    {
        if (object)
            object->remember();
        return adopt(object);
    }

    T* get() const { return object; }
    T* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }

    // Gives the reference back now; the holder is empty.
    void reset()
    {
        if (T* old = std::exchange(object, nullptr))
            old->forget();
    }
    // Hands the reference to the caller, who gives it back; the holder is empty.
    [[nodiscard]] T* release() { return std::exchange(object, nullptr); }

private:
    T* object = nullptr;
};
