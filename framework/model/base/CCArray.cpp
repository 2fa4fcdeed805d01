/*
 * Keeps raw pointers with one reference per entry, so an object added twice is retained twice.
 * Removing gives that reference back, unless releaseObj is false, in which case it passes to the
 * caller. Lookup compares pointers from the front, not contents.
 */
#include "framework/model/base/CCArray.h"

#include <algorithm>
#include <cstdarg>
#include "framework/model/base/ccCreate.h"

namespace fw {

CCArray::~CCArray() {
    removeAllObjects();
}

// --- Creation ---

CCArray* CCArray::create() {
    return ccCreate<CCArray>(ccConstructed{});
}

CCArray* CCArray::create(CCObject* object, ...) {
    CCArray* array = create();
    va_list args;
    va_start(args, object);
    // The argument list must end with nullptr, since nothing else stops va_arg. A nullptr first
    // argument gives an empty array.
    for (CCObject* o = object; o != nullptr; o = va_arg(args, CCObject*)) array->addObject(o);
    va_end(args);
    return array;
}

bool CCArray::initWithCapacity(unsigned int capacity) {
    // Reserves storage only; count() does not change.
    m_data.reserve(capacity);
    return true;
}

// --- Queries ---

unsigned int CCArray::indexOfObject(const CCObject* object) const {
    auto it = std::find(m_data.begin(), m_data.end(), object);
    return it == m_data.end() ? CC_INVALID_INDEX : static_cast<unsigned int>(it - m_data.begin());
}

CCObject* CCArray::objectAtIndex(unsigned int index) const {
    assert(index < m_data.size() && "CCArray index out of range");
    // Where asserts are disabled, a bad index yields nullptr.
    return index < m_data.size() ? m_data[index] : nullptr;
}

// --- Adding ---

void CCArray::addObject(CCObject* object) {
    assert(object && "CCArray holds no nullptr");
    object->retain();
    m_data.push_back(object);
}

// --- Removing ---

void CCArray::removeObject(CCObject* object, bool releaseObj) {
    unsigned int index = indexOfObject(object);
    if (index != CC_INVALID_INDEX) removeObjectAtIndex(index, releaseObj);
}

void CCArray::removeObjectAtIndex(unsigned int index, bool releaseObj) {
    if (index >= m_data.size()) return;
    CCObject* o = m_data[index];
    m_data.erase(m_data.begin() + index);
    // Released after the entry is gone, so a destructor run from here no longer finds the object
    // in the list.
    if (releaseObj) o->release();
}

void CCArray::removeAllObjects() {
    // Releasing may run destructors that look at this array; empty it first.
    std::vector<CCObject*> objects;
    objects.swap(m_data);
    for (CCObject* o : objects) o->release();
}

// --- Rearranging ---

}  // namespace fw
