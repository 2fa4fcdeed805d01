// ccCreate: the body of every create function of a reference-counted object: a new object made
// ready by an initialiser and handed to the autorelease pool, or null (the object deleted) when the
// initialiser refuses.
//
// The caller then holds no reference; the object lives on once a parent or a retain takes one.
// Steps that must follow a successful initialisation go after the call, behind a null test.
#pragma once

#include <utility>

namespace fw {

/// The initialiser of objects made ready by their own init().
struct ccOwnInit {
    template <typename T>
    bool operator()(T* object) const {
        return object->init();
    }
};

/// The initialiser of objects that are ready once constructed.
struct ccConstructed {
    template <typename T>
    bool operator()(T*) const {
        return true;
    }
};

/// A new T(args...) given to `init`, which returns false to refuse it.
template <typename T, typename Init, typename... Args>
T* ccCreate(Init init, Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    if (!init(object)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

/// A new T made ready by its own init().
template <typename T>
T* ccCreate() {
    return ccCreate<T>(ccOwnInit{});
}

}  // namespace fw
