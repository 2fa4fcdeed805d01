/*
 * An ordered list of reference-counted objects over a vector of raw pointers. Each slot owns one
 * reference, so an object added twice is retained twice and may be found twice. The adding methods
 * retain before they store, and the removing ones take the pointer out before they release it,
 * because a release can run a destructor that comes back to this array. Lookups compare pointers,
 * not contents.
 */
#include "CCArray.h"

#include <algorithm>
#include <cstdarg>
#include "ccCreate.h"

namespace fw {

CCArray::~CCArray() {
    removeAllObjects();
}

// --- Creation ---

CCArray* CCArray::create() {
    return ccCreate<CCArray>(ccConstructed{});
}

// The list must end with a null pointer, which is what stops the loop; a null first argument gives
// an empty array.
CCArray* CCArray::create(CCObject* object, ...) {
    CCArray* array = create();
    va_list args;
    va_start(args, object);
    for (CCObject* o = object; o != nullptr; o = va_arg(args, CCObject*)) array->addObject(o);
    va_end(args);
    return array;
}

CCArray* CCArray::createWithObject(CCObject* object) {
    CCArray* array = create();
    array->addObject(object);
    return array;
}

CCArray* CCArray::createWithCapacity(unsigned int capacity) {
    CCArray* array = create();
    array->initWithCapacity(capacity);
    return array;
}

CCArray* CCArray::createWithArray(CCArray* other) {
    CCArray* array = create();
    array->addObjectsFromArray(other);
    return array;
}

bool CCArray::initWithCapacity(unsigned int capacity) {
    m_data.reserve(capacity);
    return true;
}

// --- Queries ---

unsigned int CCArray::indexOfObject(const CCObject* object) const {
    auto it = std::find(m_data.begin(), m_data.end(), object);
    return it == m_data.end() ? CC_INVALID_INDEX : static_cast<unsigned int>(it - m_data.begin());
}

// An index out of range stops at the assertion, or returns null where assertions are compiled out.
CCObject* CCArray::objectAtIndex(unsigned int index) const {
    assert(index < m_data.size() && "CCArray index out of range");
    return index < m_data.size() ? m_data[index] : nullptr;
}

// --- Adding ---

void CCArray::addObject(CCObject* object) {
    assert(object && "CCArray holds no nullptr");
    object->retain();
    m_data.push_back(object);
}

void CCArray::addObjectsFromArray(CCArray* other) {
    if (!other) return;
    // Copy first: other may be this array.
    std::vector<CCObject*> objects = other->m_data;
    for (CCObject* o : objects) addObject(o);
}

void CCArray::insertObject(CCObject* object, unsigned int index) {
    assert(object && index <= m_data.size());
    object->retain();
    // With assertions compiled out, too large an index is clamped to the end: index 9 in an array
    // of 3 appends at 3.
    m_data.insert(m_data.begin() + std::min<size_t>(index, m_data.size()), object);
}

// --- Removing ---

void CCArray::removeLastObject(bool releaseObj) {
    if (m_data.empty()) return;
    CCObject* o = m_data.back();
    m_data.pop_back();
    if (releaseObj) o->release();
}

// Removes only the first occurrence; an object that is not in the array is ignored. With
// `releaseObj` false the slot's reference is not given up, so it passes to the caller to release.
void CCArray::removeObject(CCObject* object, bool releaseObj) {
    unsigned int index = indexOfObject(object);
    if (index != CC_INVALID_INDEX) removeObjectAtIndex(index, releaseObj);
}

void CCArray::removeObjectAtIndex(unsigned int index, bool releaseObj) {
    if (index >= m_data.size()) return;
    CCObject* o = m_data[index];
    m_data.erase(m_data.begin() + index);
    if (releaseObj) o->release();
}

void CCArray::removeObjectsInArray(CCArray* other) {
    if (!other) return;
    // The copy keeps the loop valid when `other` is this array, which shrinks as it runs. Each
    // entry of the list removes one occurrence.
    std::vector<CCObject*> objects = other->m_data;
    for (CCObject* o : objects) removeObject(o);
}

void CCArray::removeAllObjects() {
    // Releasing may run destructors that look at this array; empty it first.
    std::vector<CCObject*> objects;
    objects.swap(m_data);
    for (CCObject* o : objects) o->release();
}

void CCArray::fastRemoveObject(CCObject* object) {
    unsigned int index = indexOfObject(object);
    if (index != CC_INVALID_INDEX) fastRemoveObjectAtIndex(index);
}

// Fills the gap with the last element instead of shifting the rest, so order is lost: removing
// index 1 from A, B, C, D leaves A, D, C.
void CCArray::fastRemoveObjectAtIndex(unsigned int index) {
    if (index >= m_data.size()) return;
    CCObject* o = m_data[index];
    m_data[index] = m_data.back();
    m_data.pop_back();
    o->release();
}

// --- Rearranging ---

void CCArray::exchangeObjectAtIndex(unsigned int index1, unsigned int index2) {
    if (index1 >= m_data.size() || index2 >= m_data.size()) return;
    std::swap(m_data[index1], m_data[index2]);
}

void CCArray::replaceObjectAtIndex(unsigned int index, CCObject* object, bool releaseObject) {
    if (index >= m_data.size() || !object) return;
    // Retained before the old object is released, so that replacing an object by itself cannot
    // destroy it when this slot holds its last reference.
    object->retain();
    CCObject* old = m_data[index];
    m_data[index] = object;
    if (releaseObject) old->release();
}

void CCArray::reverseObjects() {
    std::reverse(m_data.begin(), m_data.end());
}

}  // namespace fw
