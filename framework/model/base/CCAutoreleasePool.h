// CCAutoreleasePool: the references handed over by autorelease(), dropped once per frame.
//
// One shared pool, owned by the framework; the director drains it at the end of every step.
// Main thread only.
#pragma once

#include <vector>

#include "framework/model/base/CCPlatformMacros.h"

namespace fw {

class CCObject;

class CCAutoreleasePool {
public:
    static CCAutoreleasePool* sharedPool();

    /// Takes over one reference of obj; an object autoreleased twice is released twice.
    void addObject(CCObject* obj);
    /// Drops every held reference. Objects autoreleased while draining (by destructors) are
    /// dropped in the same call, so the pool is empty afterwards.
    void clear();
    bool contains(const CCObject* obj) const;
    size_t count() const { return m_objects.size(); }

private:
    std::vector<CCObject*> m_objects;
};

}  // namespace fw
