#pragma once
#include <boost/shared_ptr.hpp>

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

// A process-wide object whose owner decides when it exists: initInstance hands it over (the first
// one given is kept while held), release drops it, instance is nullptr outside that window. The
// slot is read and written atomically, so the three may race without a torn reference; a caller of
// instance() must not use the object past a release of its owner. The library that owns T defines
// the slot once (an explicit instantiation) so that every user shares it.
template <class T>
class CManualSingletonT {
public:
    // Keeps `object` as the instance when none is held; otherwise the held one stays.
    static void initInstance(const boost::shared_ptr<T>& object) {
        boost::shared_ptr<T> none;
        boost::atomic_compare_exchange(&s_pInstance, &none, object);
    }
    static T* instance() { return boost::atomic_load(&s_pInstance).get(); }
    // Drops the held instance; its owner's other references keep it alive.
    static void release() { boost::atomic_exchange(&s_pInstance, boost::shared_ptr<T>()); }

    static boost::shared_ptr<T> s_pInstance;
};

template <class T>
boost::shared_ptr<T> CManualSingletonT<T>::s_pInstance;

}  // namespace utils
