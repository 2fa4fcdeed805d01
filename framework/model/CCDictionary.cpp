/*
 * Keeps retained objects in a flat list of heap-allocated entries and finds them by linear search.
 * The first successful setObject fixes whether keys are text or integers; from then on lookups
 * with the other kind find nothing. Each entry owns one reference to its object, which is given
 * back on replacement, removal or destruction.
 */
#include "CCDictionary.h"

#include <algorithm>

#include "CCArray.h"
#include "CCString.h"
#include "ccCreate.h"

namespace fw {

CCDictionary::~CCDictionary() {
    removeAllObjects();
}

CCDictionary* CCDictionary::create() {
    return ccCreate<CCDictionary>(ccConstructed{});
}

// Keys follow the order of m_elements; an empty dictionary gives an empty array.
CCArray* CCDictionary::allKeys() {
    CCArray* keys = CCArray::create();
    for (CCDictElement* e : m_elements) {
        if (m_keyKind == KeyKind::Text)
            keys->addObject(CCString::create(e->m_strKey));
        else
            keys->addObject(CCString::create(std::to_string(e->m_iKey)));
    }
    return keys;
}

void CCDictionary::setObject(CCObject* object, const std::string& key) {
    assert(object && m_keyKind != KeyKind::Integer && "one key kind per dictionary");
    // With asserts compiled out, a null object or a key of the wrong kind leaves the dictionary
    // unchanged.
    if (!object || m_keyKind == KeyKind::Integer) return;
    m_keyKind = KeyKind::Text;
    // Retained before the old object is released, so storing the same object again under its key
    // cannot destroy it.
    object->retain();
    if (CCDictElement* e = findText(key)) {
        e->m_pObject->release();
        e->m_pObject = object;
        return;
    }
    auto* e = new CCDictElement();
    e->m_strKey = key;
    e->m_pObject = object;
    m_elements.push_back(e);
}

// Integer twin of the text overload: a new key appends an entry, a known key keeps its entry and
// its place in the order.
void CCDictionary::setObject(CCObject* object, intptr_t key) {
    assert(object && m_keyKind != KeyKind::Text && "one key kind per dictionary");
    if (!object || m_keyKind == KeyKind::Text) return;
    m_keyKind = KeyKind::Integer;
    object->retain();
    if (CCDictElement* e = findInt(key)) {
        e->m_pObject->release();
        e->m_pObject = object;
        return;
    }
    auto* e = new CCDictElement();
    e->m_iKey = key;
    e->m_pObject = object;
    m_elements.push_back(e);
}

CCObject* CCDictionary::objectForKey(const std::string& key) const {
    CCDictElement* e = findText(key);
    return e ? e->m_pObject : nullptr;
}

CCObject* CCDictionary::objectForKey(intptr_t key) const {
    CCDictElement* e = findInt(key);
    return e ? e->m_pObject : nullptr;
}

const CCString* CCDictionary::valueForKey(const std::string& key) const {
    return dynamic_cast<const CCString*>(objectForKey(key));
}

void CCDictionary::removeObjectForKey(const std::string& key) {
    removeElement(findText(key));
}

void CCDictionary::removeObjectForKey(intptr_t key) {
    removeElement(findInt(key));
}

// Accepts nullptr, so removing an absent key does nothing. Any other element must come from
// m_elements. It is unlinked before its object is released, so a destructor that calls back no
// longer finds it.
void CCDictionary::removeElement(CCDictElement* element) {
    if (!element) return;
    m_elements.erase(std::find(m_elements.begin(), m_elements.end(), element));
    element->m_pObject->release();
    delete element;
}

void CCDictionary::removeAllObjects() {
    std::vector<CCDictElement*> elements;
    // Emptying the member first means a destructor run by release() sees an empty dictionary. The
    // key kind is kept.
    elements.swap(m_elements);
    for (CCDictElement* e : elements) {
        e->m_pObject->release();
        delete e;
    }
}

CCDictElement* CCDictionary::findText(const std::string& key) const {
    if (m_keyKind != KeyKind::Text) return nullptr;
    for (CCDictElement* e : m_elements)
        if (e->m_strKey == key) return e;
    return nullptr;
}

CCDictElement* CCDictionary::findInt(intptr_t key) const {
    if (m_keyKind != KeyKind::Integer) return nullptr;
    for (CCDictElement* e : m_elements)
        if (e->m_iKey == key) return e;
    return nullptr;
}

}  // namespace fw
