#include "core/streams/KivnetOutputStream.h"

#include <ostream>

#include "core/streams/ObjectOutput.h"

namespace OV4 {

KivnetOutputStream::KivnetOutputStream(ObjectOutput& out) : _out(out) {}

KivnetOutputStream::~KivnetOutputStream() = default;

// Widened to int so the 8-bit types print as numbers, not characters.
void KivnetOutputStream::writeKivByte(signed char value) {
    _out << "KivByte " << static_cast<int>(value) << '\n' << std::flush;
}

void KivnetOutputStream::writeKivUByte(unsigned char value) {
    _out << "KivUByte " << static_cast<unsigned int>(value) << '\n' << std::flush;
}

void KivnetOutputStream::writeKivWord(short value) {
    _out << "KivWord " << value << '\n' << std::flush;
}

void KivnetOutputStream::writeKivUWord(unsigned short value) {
    _out << "KivUWord " << value << '\n' << std::flush;
}

void KivnetOutputStream::writeKivLong(int value) {
    _out << "KivLong " << value << '\n' << std::flush;
}

void KivnetOutputStream::writeKivULong(unsigned int value) {
    _out << "KivULong " << value << '\n' << std::flush;
}

void KivnetOutputStream::writeKivLong64(long long value) {
    _out << "KivLong64 " << value << '\n' << std::flush;
}

void KivnetOutputStream::writeKivULong64(unsigned long long value) {
    _out << "KivULong64 " << value << '\n' << std::flush;
}

void KivnetOutputStream::writeKivFloat32(float value) {
    _out << "KivFloat32 " << static_cast<double>(value) << '\n' << std::flush;
}

void KivnetOutputStream::writeKivFloat64(double value) {
    _out << "KivFloat64 " << value << '\n' << std::flush;
}

void KivnetOutputStream::writeKivString(KivString const& text) {
    _out << "KivString " << text << '\n' << std::flush;
}

void KivnetOutputStream::writeKivBlock(KivBlock const& block) {
    _out << "KivBlock " << block.size() << "bytes" << '\n' << std::flush;
}

}  // namespace OV4
