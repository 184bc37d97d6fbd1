#pragma once
// Guards the one instance of a class that exists once per process (the application, the
// document): a second one is a fatal error.
#include "foundation/log.h"

namespace os {

template <class T>
class Singleton {
public:
    // The instance, or null when none exists.
    static T* get() { return static_cast<T*>(instance_); }

protected:
    Singleton() {
        if (instance_)
            gluck(u"Singleton::Singleton()", u"Singleton is already instantiated");
        instance_ = this;
    }
    ~Singleton() { instance_ = nullptr; }
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

private:
    // Kept as the base: the derived object is complete only once its constructor has run.
    static inline Singleton* instance_ = nullptr;
};

} // namespace os
