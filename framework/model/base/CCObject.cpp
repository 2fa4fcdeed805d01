#include "framework/model/base/CCObject.h"

#include "framework/model/base/CCAutoreleasePool.h"

namespace fw {

namespace {
unsigned int s_nextID = 0;
}

CCObject::CCObject() : m_uID(++s_nextID) {}

CCObject::~CCObject() = default;

void CCObject::retain() {
    assert(m_uReference > 0 && "retain of a freed object");
    ++m_uReference;
}

void CCObject::release() {
    assert(m_uReference > 0 && "release of a freed object");
    if (--m_uReference == 0) delete this;
}

CCObject* CCObject::autorelease() {
    CCAutoreleasePool::sharedPool()->addObject(this);
    return this;
}

}  // namespace fw
