#pragma once
#include <memory>
#include <mutex>

namespace utils {

// A process-wide object created on first use; creation is thread-safe and the object lives until exit.
template <class T>
class CSingletonT {
public:
    static T* instance() {
        static T* object = new T();  // never destroyed: other singletons may use it during exit
        return object;
    }
};

// A process-wide object whose owner decides when it exists: initInstance creates it (once),
// release destroys it, instance is nullptr outside that window.
template <class T>
class CManualSingletonT {
public:
    template <class... Args>
    static T* initInstance(Args&&... args) {
        std::lock_guard<std::mutex> lock(mutex());
        if (!slot()) slot().reset(new T(std::forward<Args>(args)...));
        return slot().get();
    }
    static T* instance() {
        std::lock_guard<std::mutex> lock(mutex());
        return slot().get();
    }
    static void release() {
        std::unique_ptr<T> doomed;
        {
            std::lock_guard<std::mutex> lock(mutex());
            doomed.swap(slot());
        }
    }

private:
    static std::unique_ptr<T>& slot() {
        static std::unique_ptr<T> object;
        return object;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
};

}  // namespace utils
