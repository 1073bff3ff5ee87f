#pragma once

#include <functional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "change_notifier.h"

namespace zoda {

// The shared state holders, looked up by type. The root object registers one factory per
// holder type; the holder is created by the first read<T>(), and every later read returns
// that same instance. disposeAll() destroys them in reverse creation order, so a holder that
// another one read while being created outlives it.
//
// Reading a type that has no factory, a factory that returns nothing, or a factory that reads
// its own type while it runs throws std::logic_error naming the type. UI thread only.
class AppScope {
public:
    // Sets the factory for T. The scope owns what it returns. Registering again replaces the
    // factory; an instance already created stays.
    template <class T>
    static void registerFactory(std::function<T*()> factory) {
        static_assert(std::is_base_of_v<ChangeNotifier, T>, "state holders are ChangeNotifiers");
        registerFactoryFor(
            typeid(T), [factory = std::move(factory)]() -> ChangeNotifier* { return factory(); });
    }

    // The one T of the process, created now when it is the first read.
    template <class T>
    static T* read() {
        static_assert(std::is_base_of_v<ChangeNotifier, T>, "state holders are ChangeNotifiers");
        return static_cast<T*>(readFor(typeid(T)));
    }

    template <class T>
    static bool isCreated() {
        return isCreatedFor(typeid(T));
    }

    template <class T>
    static bool hasFactory() {
        return hasFactoryFor(typeid(T));
    }

    // Destroys every holder, the last created first, and forgets the factories: the scope
    // ends with the root object that set it up.
    static void disposeAll();

private:
    static void registerFactoryFor(std::type_index type, std::function<ChangeNotifier*()> factory);
    static ChangeNotifier* readFor(std::type_index type);
    static bool isCreatedFor(std::type_index type);
    static bool hasFactoryFor(std::type_index type);
};

}  // namespace zoda
