#include "core/values/KivBlock.h"

#include <cstring>

#include "core/values/KivConversion.h"

namespace OV4 {

KivBlock KivBlock::fromString(KivString const& text) {
    return KivBlock(reinterpret_cast<unsigned char const*>(text.data()), text.size());
}

KivBlock KivBlock::fromString(char const* text) {
    return KivBlock(reinterpret_cast<unsigned char const*>(text), std::strlen(text));
}

KivBlock KivBlock::fromData(unsigned char const* data, unsigned short length) {
    if (length == 0) return KivBlock();
    return KivBlock(data, length);
}

KivBigBlock KivBigBlock::fromData(unsigned char const* data, unsigned int length) {
    KivBigBlock block;
    if (length > 0) block.assign(data, length);
    return block;
}

std::ostringstream& operator<<(std::ostringstream& out, KivBlock const& block) {
    out << toString(block);
    return out;
}

std::ostringstream& operator<<(std::ostringstream& out, KivBigBlock const& block) {
    out << toString(block);
    return out;
}

}  // namespace OV4
