/*
 * Pins the type codes with their names, the codes derived from C++ values, and the texts and class
 * hierarchy of the exceptions. The codes are checked as plain numbers, so renumbering an
 * enumerator fails here even if all code using its name still compiles. The exception tests read
 * the message through what(), which addInfo extends in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/OV4Exception.h"
#include "core/values/KivBlock.h"
#include "core/values/KivDataType.h"

using namespace OV4;

TEST(DataType, EveryAssignedCodeHasItsNameAndUnassignedCodesAreUnknown) {
    struct Case {
        unsigned code;
        const char* name;
    };
    // The assigned codes run from 0 to 12 and from 125 to 127. The unknown ones tested sit right
    // beside those ranges, at 13, 124 and 128, and at the top of a byte, 255.
    const Case cases[] = {{0, "Byte"},      {1, "UByte"},   {2, "Word"},     {3, "UWord"},   {4, "Long"},
                          {5, "ULong"},     {6, "Float32"}, {7, "Float64"},  {8, "Block"},   {9, "String"},
                          {10, "Long64"},   {11, "ULong64"}, {12, "BigBlock"}, {125, "Units"}, {126, "Percent"},
                          {127, "Error"},   {13, "UNKNOWN"}, {124, "UNKNOWN"}, {128, "UNKNOWN"}, {255, "UNKNOWN"}};
    for (const auto& c : cases)
        EXPECT_STREQ(getDataTypeName(static_cast<KivDataType>(c.code)), c.name) << c.code;
}

TEST(DataType, HeldTypesReportTheirCodeAndWhetherTheyAreNumerical) {
    const char* text = "x";
    // A C string counts as a String without first being made into a KivString.
    EXPECT_EQ(getKivDataType(text), KIV_STRING);
    EXPECT_EQ(getKivDataType(1ULL), KIV_ULONG64);
    EXPECT_EQ(getKivDataType(KivError{}), KIV_ERROR);
    EXPECT_EQ(getKivDataType(KivBigBlock{}), KIV_BIGBLOCK);
    EXPECT_EQ(getKivDataType(static_cast<signed char>(0)), KIV_BYTE);
    EXPECT_EQ(getKivDataType(static_cast<unsigned short>(0)), KIV_UWORD);

    // Numerical does not mean every arithmetic type: units and errors count, while the 64-bit
    // integers do not.
    EXPECT_TRUE(isNumericalType(1.0));
    EXPECT_TRUE(isNumericalType(KivUnits{}));
    EXPECT_TRUE(isNumericalType(KivError{}));
    EXPECT_TRUE(isNumericalType(1.0f));
    EXPECT_FALSE(isNumericalType(1LL));
    EXPECT_FALSE(isNumericalType(1ULL));
    EXPECT_FALSE(isNumericalType(KivString("1")));
    EXPECT_FALSE(isNumericalType(KivBlock{}));
}

TEST(Exceptions, CarryTheirFixedTexts) {
    EXPECT_STREQ(KivStreamReadException().what(), "Stream read error");
    EXPECT_STREQ(KivStreamReadException(12).what(), "Stream read error at offset 12");
    // A negative offset is printed like any other; only the constructor without an argument leaves
    // the offset out.
    EXPECT_STREQ(KivStreamReadException(-3).what(), "Stream read error at offset -3");
    EXPECT_STREQ(KivStreamWriteException().what(), "Stream write error");
    EXPECT_STREQ(KivStreamVersionException().what(), "Incompatible stream version");
    EXPECT_STREQ(KivValueTypeException().what(), "KivValue type missmatch");
    EXPECT_STREQ(UnknownTypeException().what(), "Unknown Kivnet type");
    EXPECT_STREQ(SocketException().what(), "Socket exception");
}

TEST(Exceptions, AddInfoChainsLinesFromTheInnermostOutwards) {
    OV4Exception e("A");
    e.addInfo("B");
    e.addInfo("C");
    // Each call appends a line end and its text, so the original cause stays first and the outer
    // context follows.
    EXPECT_STREQ(e.what(), "A\nB\nC");

    OV4Exception empty;
    EXPECT_STREQ(empty.what(), "");
    empty.addInfo("B");
    // The line end is added even when there is no text before it.
    EXPECT_STREQ(empty.what(), "\nB");
}

TEST(Exceptions, EveryClassIsCaughtAsOV4ExceptionAndStdException) {
    // Throws twice because the first handler that matches ends a try block, so one throw could
    // prove only one of the two base classes. An exception that matches neither handler escapes
    // and fails the test.
    auto throwsAs = [](auto thrower) {
        bool asOV4 = false, asStd = false;
        try {
            thrower();
        } catch (OV4Exception const&) {
            asOV4 = true;
        }
        try {
            thrower();
        } catch (std::exception const&) {
            asStd = true;
        }
        return asOV4 && asStd;
    };
    EXPECT_TRUE(throwsAs([] { throw KivStreamReadException(1); }));
    EXPECT_TRUE(throwsAs([] { throw KivStreamWriteException(); }));
    EXPECT_TRUE(throwsAs([] { throw KivStreamVersionException(); }));
    EXPECT_TRUE(throwsAs([] { throw KivValueTypeException(); }));
    EXPECT_TRUE(throwsAs([] { throw UnknownTypeException(); }));
    EXPECT_TRUE(throwsAs([] { throw SocketException(); }));
}

TEST(Exceptions, CopiesKeepTheMessage) {
    OV4Exception original("first");
    OV4Exception copy = original;
    // Changed after the copy was made: if the two shared one text, the copy would now show this
    // line too.
    original.addInfo("later");
    EXPECT_STREQ(copy.what(), "first");
}
