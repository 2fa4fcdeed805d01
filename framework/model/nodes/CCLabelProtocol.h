// CCLabelProtocol: the text interface shared by the labels.
#pragma once

namespace fw {

class CCLabelProtocol {
public:
    virtual ~CCLabelProtocol() = default;
    virtual void setString(const char* label) = 0;
    virtual const char* getString() = 0;
};

}  // namespace fw
