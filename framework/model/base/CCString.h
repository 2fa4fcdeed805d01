// CCString: a reference-counted text, for collections and user objects.
#pragma once

#include <string>

#include "framework/model/base/CCObject.h"

namespace fw {

class CCString : public CCObject {
public:
    CCString() = default;
    explicit CCString(const std::string& text) : m_sString(text) {}

    static CCString* create(const std::string& text);

    const char* getCString() const { return m_sString.c_str(); }
    unsigned int length() const { return static_cast<unsigned int>(m_sString.length()); }
    /// Like strcmp against text.
    int compare(const char* text) const { return m_sString.compare(text); }
    bool isEqual(const CCObject* other) const override;

    std::string m_sString;
};

}  // namespace fw
