#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/streams/KivnetOutputStream.h"
#include "core/streams/ObjectOutput.h"
#include "core/values/KivValue.h"

using namespace OV4;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

struct ReceivedText {
    ObjectOutputType type;
    unsigned int id;
    std::string text;
};

class RecordingHandler : public ObjectOutputHandler {
public:
    void handleText(ObjectOutputType type, unsigned int id, std::string const& text) override {
        received.push_back({type, id, text});
    }
    std::vector<ReceivedText> received;
};

// Points the process-wide handler at a recorder for the test's lifetime.
class ObjectOutputRecording : public testing::Test {
protected:
    void SetUp() override { ObjectOutput::_handler = &recorder; }
    void TearDown() override { ObjectOutput::_handler = &ObjectOutput::_defaultHandler; }

    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const auto& r : recorder.received) result.push_back(r.text);
        return result;
    }

    RecordingHandler recorder;
};

}  // namespace

TEST(ObjectOutput, TheDefaultHandlerPrintsEachChannelBehindItsPrefix) {
    struct Case {
        unsigned type;
        const char* printed;
    };
    const Case cases[] = {
        {0, "Object42 : x\n\n"}, {1, "SV    42 : x\n\n"}, {2, "CC    42 : x\n\n"}, {3, "DSP   42 : x\n\n"},
        {4, "XML : x\n\n"},      {5, "Lua : x\n\n"},      {6, "App : x\n\n"},      {9, ""}};
    for (const auto& c : cases) {
        CaptureStdout();
        {
            ObjectOutput out(static_cast<ObjectOutputType>(c.type), 42);
            out << "x" << std::endl;
        }
        EXPECT_EQ(GetCapturedStdout(), c.printed) << c.type;
    }
}

TEST(ObjectOutput, TextNeverFlushedIsDropped) {
    CaptureStdout();
    {
        ObjectOutput out(OBJECT_OUTPUT_APP, 0);
        out << "first" << std::flush;
        out << "lost";
    }
    EXPECT_EQ(GetCapturedStdout(), "App : first\n");
}

TEST_F(ObjectOutputRecording, ACustomHandlerReceivesEveryFlushInsteadOfTheDefault) {
    CaptureStdout();
    {
        ObjectOutput out(OBJECT_OUTPUT_DSP, 4000000000u);
        out << "a" << 1 << std::endl;
        out << std::flush;  // an empty flush still hands over (empty) text
        out << "b";
        out.flush();
        out << "never";
    }
    EXPECT_EQ(GetCapturedStdout(), "");
    ASSERT_EQ(recorder.received.size(), 3u);
    EXPECT_EQ(recorder.received[0].type, OBJECT_OUTPUT_DSP);
    EXPECT_EQ(recorder.received[0].id, 4000000000u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"a1\n", "", "b"}));
}

TEST_F(ObjectOutputRecording, KivnetOutputStreamPrintsOneLinePerItem) {
    ObjectOutput out(OBJECT_OUTPUT_OBJECT, 7);
    {
        KivnetOutputStream stream(out);
        stream.writeKivByte(-5);
        stream.writeKivUByte(200);
        stream.writeKivWord(-5);
        stream.writeKivUWord(65535);
        stream.writeKivLong(-70000);
        stream.writeKivULong(4000000000u);
        stream.writeKivLong64(-5000000000LL);
        stream.writeKivULong64(18446744073709551615ULL);
        stream.writeKivFloat32(0.5f);
        stream.writeKivFloat64(0.1);
        stream.writeKivString("h\xC3\xA9");
        stream.writeKivBlock(KivBlock::fromString("abc"));
        stream.writeKivBigBlock(KivBigBlock::fromData(reinterpret_cast<unsigned char const*>("ab"), 2));
        stream << KivValue(static_cast<short>(-2));
    }
    EXPECT_EQ(texts(),
              (std::vector<std::string>{
                  "KivByte -5\n", "KivUByte 200\n", "KivWord -5\n", "KivUWord 65535\n", "KivLong -70000\n",
                  "KivULong 4000000000\n", "KivLong64 -5000000000\n", "KivULong64 18446744073709551615\n",
                  "KivFloat32 0.5\n", "KivFloat64 0.1\n", "KivString h\xC3\xA9\n", "KivBlock 3bytes\n",
                  "KivULong 2\n", "KivUByte 2\n", "KivWord -2\n"}));
    for (const auto& r : recorder.received) EXPECT_EQ(r.id, 7u);
}
