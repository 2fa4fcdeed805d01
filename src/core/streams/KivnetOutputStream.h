// KivnetOutputStream: a diagnostic KivStream that prints one line per item written to it, on an
// ObjectOutput, instead of encoding it.
//
// Each line is flushed on its own so that every item reaches the output's handler as one text. A
// BigBlock goes through the base writer: its length prints as a "KivULong" line and its bytes are only
// counted. The output is borrowed and must outlive the stream.
#pragma once

#include "core/streams/KivStream.h"

namespace OV4 {

class ObjectOutput;  // diagnostic output the lines go to

class KivnetOutputStream : public KivStream {
public:
    explicit KivnetOutputStream(ObjectOutput& out);
    ~KivnetOutputStream() override;
    KivnetOutputStream(KivnetOutputStream const&) = delete;
    KivnetOutputStream& operator=(KivnetOutputStream const&) = delete;

    // --- One line each: the label ("Kiv" + type name), a space, the value ---
    void writeKivByte(signed char value) override;
    void writeKivUByte(unsigned char value) override;
    void writeKivWord(short value) override;
    void writeKivUWord(unsigned short value) override;
    void writeKivLong(int value) override;
    void writeKivULong(unsigned int value) override;
    void writeKivLong64(long long value) override;
    void writeKivULong64(unsigned long long value) override;
    /// Printed as a double in the output's default number format.
    void writeKivFloat32(float value) override;
    void writeKivFloat64(double value) override;
    void writeKivString(KivString const& text) override;
    /// "KivBlock " + the byte count + "bytes"; the bytes themselves are not shown.
    void writeKivBlock(KivBlock const& block) override;

private:
    std::ostream& _out;
};

}  // namespace OV4
