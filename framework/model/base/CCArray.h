// CCArray: an ordered list of retained objects.
//
// Adding retains, removing releases. Iterate with CCARRAY_FOREACH, which reads the count each
// round; it tolerates no insertions or removals before the current index. Main thread only.
#pragma once

#include <vector>

#include "framework/model/base/CCObject.h"

namespace fw {

/// Index meaning "not found".
constexpr unsigned int CC_INVALID_INDEX = 0xffffffff;

class CCArray : public CCObject {
public:
    CCArray() = default;
    ~CCArray() override;

    // --- Creation (autoreleased) ---
    static CCArray* create();
    /// The objects up to the first nullptr.
    static CCArray* create(CCObject* object, ...);
    bool init() { return true; }
    bool initWithCapacity(unsigned int capacity);

    // --- Queries ---
    unsigned int count() const { return static_cast<unsigned int>(m_data.size()); }
    unsigned int capacity() const { return static_cast<unsigned int>(m_data.capacity()); }
    unsigned int indexOfObject(const CCObject* object) const;
    CCObject* objectAtIndex(unsigned int index) const;
    CCObject* lastObject() const { return m_data.empty() ? nullptr : m_data.back(); }
    bool containsObject(const CCObject* object) const { return indexOfObject(object) != CC_INVALID_INDEX; }

    // --- Adding ---
    void addObject(CCObject* object);

    // --- Removing ---
    /// Removes the first occurrence.
    void removeObject(CCObject* object, bool releaseObj = true);
    void removeObjectAtIndex(unsigned int index, bool releaseObj = true);
    void removeAllObjects();

    // --- Storage ---
    /// Direct access for sorting and iteration in the framework.
    std::vector<CCObject*>& data() { return m_data; }

private:
    std::vector<CCObject*> m_data;
};

#define CCARRAY_FOREACH(__array__, __object__)                                         \
    if ((__array__) != nullptr)                                                        \
        for (unsigned int ccArrayForeachIndex = 0;                                     \
             ccArrayForeachIndex < (__array__)->count() &&                             \
             (((__object__) = (__array__)->objectAtIndex(ccArrayForeachIndex)), true); \
             ++ccArrayForeachIndex)

}  // namespace fw
