/*
 * Postpones releases until clear is called; adding an object takes no extra reference.
 */
#include "framework/model/base/CCAutoreleasePool.h"

#include <algorithm>

#include "framework/model/base/CCObject.h"

namespace fw {

CCAutoreleasePool* CCAutoreleasePool::sharedPool() {
    static CCAutoreleasePool pool;
    return &pool;
}

void CCAutoreleasePool::addObject(CCObject* obj) {
    m_objects.push_back(obj);
}

void CCAutoreleasePool::clear() {
    // Releasing may add new objects to the pool. They land in the emptied m_objects and go in the
    // next pass.
    while (!m_objects.empty()) {
        std::vector<CCObject*> batch;
        batch.swap(m_objects);
        for (CCObject* obj : batch) obj->release();
    }
}

bool CCAutoreleasePool::contains(const CCObject* obj) const {
    return std::find(m_objects.begin(), m_objects.end(), obj) != m_objects.end();
}

}  // namespace fw
