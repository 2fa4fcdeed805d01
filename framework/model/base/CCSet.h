// CCSet: an unordered collection of retained objects, each held at most once.
//
// Iteration follows insertion order, so dispatch over a set of touches is deterministic.
#pragma once

#include <vector>

#include "framework/model/base/CCObject.h"

namespace fw {

class CCSet : public CCObject {
public:
    typedef std::vector<CCObject*>::iterator CCSetIterator;

    CCSet() = default;
    ~CCSet() override;
    static CCSet* create();

    int count() const { return static_cast<int>(m_objects.size()); }
    /// Adds and retains; an object already present is not added again.
    void addObject(CCObject* object);
    void removeObject(CCObject* object);
    void removeAllObjects();
    bool containsObject(const CCObject* object) const;

    CCSetIterator begin() { return m_objects.begin(); }
    CCSetIterator end() { return m_objects.end(); }

private:
    std::vector<CCObject*> m_objects;
};

typedef CCSet::CCSetIterator CCSetIterator;

}  // namespace fw
