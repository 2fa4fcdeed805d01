#include "CCString.h"

#include <cstdarg>
#include <cstdlib>
#include <vector>
#include "ccCreate.h"

namespace fw {

CCString* CCString::create(const std::string& text) {
    return ccCreate<CCString>(ccConstructed{}, text);
}

CCString* CCString::createWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        std::vector<char> buffer(size_t(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), size_t(needed));
    }
    va_end(args);
    return create(text);
}

CCString* CCString::createWithData(const unsigned char* data, unsigned long length) {
    return create(std::string(reinterpret_cast<const char*>(data), length));
}

int CCString::intValue() const {
    return std::atoi(m_sString.c_str());
}

unsigned int CCString::uintValue() const {
    return static_cast<unsigned int>(std::atoi(m_sString.c_str()));
}

float CCString::floatValue() const {
    return static_cast<float>(std::atof(m_sString.c_str()));
}

double CCString::doubleValue() const {
    return std::atof(m_sString.c_str());
}

bool CCString::boolValue() const {
    return !(m_sString.empty() || m_sString == "0" || m_sString == "false");
}

bool CCString::isEqual(const CCObject* other) const {
    auto* s = dynamic_cast<const CCString*>(other);
    return s && s->m_sString == m_sString;
}

}  // namespace fw
