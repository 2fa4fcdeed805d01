#include "framework/model/base/CCString.h"

#include "framework/model/base/ccCreate.h"

namespace fw {

CCString* CCString::create(const std::string& text) {
    return ccCreate<CCString>(ccConstructed{}, text);
}

bool CCString::isEqual(const CCObject* other) const {
    auto* s = dynamic_cast<const CCString*>(other);
    return s && s->m_sString == m_sString;
}

}  // namespace fw
