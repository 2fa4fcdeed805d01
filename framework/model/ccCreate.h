// ccCreate: the body of every framework create function: a new object made ready by an initialiser
// and handed to the autorelease pool, or null (the object deleted) when the initialiser refuses.
//
// The caller then holds no reference; the object lives on once a parent or a retain takes one.
#pragma once

namespace fw {

/// A new T given to `init`, which returns false to refuse it.
template <typename T, typename Init>
T* ccCreate(Init init) {
    T* object = new T();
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
    return ccCreate<T>([](T* object) { return object->init(); });
}

}  // namespace fw
