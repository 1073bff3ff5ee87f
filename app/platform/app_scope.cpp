#include "app_scope.h"

#include <cxxabi.h>

#include <QList>
#include <QPointer>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>

namespace zoda {

namespace {

struct Holder {
    std::type_index type;
    QPointer<ChangeNotifier> instance;
};

struct Scope {
    std::map<std::type_index, std::function<ChangeNotifier*()>> factories;
    QList<Holder> created;  // in creation order
    std::set<std::type_index> creating;
};

Scope& scope() {
    static Scope s;
    return s;
}

std::string typeName(std::type_index type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

ChangeNotifier* findCreated(std::type_index type) {
    for (const Holder& h : scope().created) {
        if (h.type == type && h.instance) return h.instance;
    }
    return nullptr;
}

}  // namespace

void AppScope::registerFactoryFor(std::type_index type, std::function<ChangeNotifier*()> factory) {
    scope().factories.insert_or_assign(type, std::move(factory));
}

ChangeNotifier* AppScope::readFor(std::type_index type) {
    Scope& s = scope();
    if (ChangeNotifier* existing = findCreated(type)) return existing;

    const auto factory = s.factories.find(type);
    if (factory == s.factories.end()) {
        throw std::logic_error("AppScope: no factory registered for " + typeName(type));
    }
    if (s.creating.count(type)) {
        throw std::logic_error("AppScope: " + typeName(type) +
                               " is read while it is being created");
    }

    s.creating.insert(type);
    ChangeNotifier* instance = nullptr;
    try {
        // A copy: the factory may register others, which could move the stored one.
        const auto make = factory->second;
        instance = make();
    } catch (...) {
        s.creating.erase(type);
        throw;
    }
    s.creating.erase(type);
    if (!instance)
        throw std::logic_error("AppScope: the factory of " + typeName(type) + " gave nothing");

    // A holder deleted from outside is forgotten, so the next read makes a new one instead of
    // handing out a dangling pointer.
    s.created.removeIf([type](const Holder& h) { return h.type == type; });
    s.created.append(Holder{type, instance});
    return instance;
}

bool AppScope::isCreatedFor(std::type_index type) {
    return findCreated(type) != nullptr;
}

bool AppScope::hasFactoryFor(std::type_index type) {
    return scope().factories.count(type) > 0;
}

void AppScope::disposeAll() {
    Scope& s = scope();
    // One at a time from the end: a holder's destructor may still read the ones created before it.
    while (!s.created.isEmpty()) {
        const Holder last = s.created.takeLast();
        delete last.instance.data();
    }
    s.factories.clear();
}

}  // namespace zoda
