// CCDictionary: retained objects by text key or by integer key (one kind per dictionary).
//
// Iterate with CCDICT_FOREACH in insertion order; do not change the dictionary meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CCObject.h"

namespace fw {

class CCArray;
class CCString;

/// One entry of a dictionary.
class CCDictElement {
public:
    const char* getStrKey() const { return m_strKey.c_str(); }
    intptr_t getIntKey() const { return m_iKey; }
    CCObject* getObject() const { return m_pObject; }

private:
    friend class CCDictionary;
    std::string m_strKey;
    intptr_t m_iKey = 0;
    CCObject* m_pObject = nullptr;
};

class CCDictionary : public CCObject {
public:
    CCDictionary() = default;
    ~CCDictionary() override;
    static CCDictionary* create();

    unsigned int count() const { return static_cast<unsigned int>(m_elements.size()); }
    /// The keys as CCString (text keys) or CCString of the number (integer keys); autoreleased.
    CCArray* allKeys();

    /// Stores object under key, replacing (and releasing) what was there.
    void setObject(CCObject* object, const std::string& key);
    void setObject(CCObject* object, intptr_t key);
    CCObject* objectForKey(const std::string& key) const;
    CCObject* objectForKey(intptr_t key) const;
    /// The CCString under key, or nullptr when absent or of another class.
    const CCString* valueForKey(const std::string& key) const;
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    void removeAllObjects();

    /// Entries for iteration (CCDICT_FOREACH).
    std::vector<CCDictElement*>& elements() { return m_elements; }

private:
    enum class KeyKind { None, Text, Integer };
    CCDictElement* findText(const std::string& key) const;
    CCDictElement* findInt(intptr_t key) const;
    void removeElement(CCDictElement* element);

    std::vector<CCDictElement*> m_elements;
    KeyKind m_keyKind = KeyKind::None;
};

#define CCDICT_FOREACH(__dict__, __el__)                                                                     \
    if ((__dict__) != nullptr)                                                                               \
        for (size_t ccDictForeachIndex = 0; ccDictForeachIndex < (__dict__)->elements().size() &&            \
                                            (((__el__) = (__dict__)->elements()[ccDictForeachIndex]), true); \
             ++ccDictForeachIndex)

}  // namespace fw
