// Helpers shared by the stream suites: byte fixtures written as hex text, and a memory stream whose
// string mode is chosen by the test.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/streams/KivMemoryStream.h"
#include "core/streams/KivStreamProperties.h"

namespace rz4test {

using Bytes = std::vector<unsigned char>;

/// "00 0a FF" -> {0x00, 0x0A, 0xFF}; spaces and commas separate bytes.
inline Bytes hex(const char* text) {
    Bytes out;
    unsigned int b = 0;
    int consumed = 0;
    while (*text) {
        if (*text == ' ' || *text == ',') {
            ++text;
            continue;
        }
        if (std::sscanf(text, "%2x%n", &b, &consumed) != 1) break;
        out.push_back(static_cast<unsigned char>(b));
        text += consumed;
    }
    return out;
}

/// A header-less memory stream that reports the given string mode.
class ModeStream : public OV4::KivMemoryStream {
public:
    explicit ModeStream(unsigned int mode) : KivMemoryStream(16), _mode(mode) {}
    unsigned int getProperty(unsigned int id) const override {
        return id == OV4::PROPERTY_TYPE_ID ? _mode : KivMemoryStream::getProperty(id);
    }

private:
    unsigned int _mode;
};

/// A memory stream holding `bytes`, ready to be read.
inline void fill(OV4::KivMemoryStream& stream, Bytes const& bytes) {
    stream.write(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

}  // namespace rz4test
