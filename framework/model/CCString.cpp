/*
 * Wraps text in an autoreleased object and compares by content; null or another class is unequal.
 */
#include "CCString.h"

namespace fw {

CCString* CCString::create(const std::string& text) {
    CCString* s = new CCString(text);
    s->autorelease();
    return s;
}

bool CCString::isEqual(const CCObject* other) const {
    auto* s = dynamic_cast<const CCString*>(other);
    return s && s->m_sString == m_sString;
}

}  // namespace fw
