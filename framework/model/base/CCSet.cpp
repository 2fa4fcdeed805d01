#include "framework/model/base/CCSet.h"

#include <algorithm>
#include "framework/model/base/ccCreate.h"

namespace fw {

CCSet::~CCSet() {
    removeAllObjects();
}

CCSet* CCSet::create() {
    return ccCreate<CCSet>(ccConstructed{});
}

void CCSet::addObject(CCObject* object) {
    if (!object || containsObject(object)) return;
    object->retain();
    m_objects.push_back(object);
}

void CCSet::removeObject(CCObject* object) {
    auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it == m_objects.end()) return;
    m_objects.erase(it);
    object->release();
}

void CCSet::removeAllObjects() {
    std::vector<CCObject*> objects;
    objects.swap(m_objects);
    for (CCObject* o : objects) o->release();
}

bool CCSet::containsObject(const CCObject* object) const {
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

}  // namespace fw
