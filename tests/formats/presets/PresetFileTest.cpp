/*
 * Builds preset files byte by byte in a temporary folder, runs PresetFile::renamePreset on them
 * and compares the bytes that result, which pins down both the file format and what stays on disk
 * after a failure. A file holds a header of properties, a first text, the name, a 16-bit field, a
 * value count and the values. The last tests check the types behind that format directly: address
 * order and streaming, the versioner and the storage configuration.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/streams/KivMemoryStream.h"
#include "core/streams/KivStreamProperties.h"
#include "formats/presets/OV4Temp/LocalObjectAddress.h"
#include "formats/presets/OV4Temp/PresetStorageConfiguration.h"
#include "formats/presets/OV4Temp/RZ4Versioner.h"
#include "formats/presets/OV4Temp/Scene.h"
#include "formats/presets/PresetFile.h"
#include "tests/presets/PresetTestSupport.h"

namespace fs = std::filesystem;
using rz4test::Bytes;
using rz4test::hex;
using rz4test::raw;
using rz4test::operator+;

namespace {

// --- Fixtures: a preset file built up field by field ---

const Bytes kWrittenHeader = hex("00000001 00000003 00000000 00000009 00000001 00000002 0000000A 00000002");

// The word 1 is followed by a property count and that many pairs of id and value. "00000001
// 00000000 0000000A" is one property, id 0 with value 10; the case names below show id 0 to be the
// stream version and id 10 the preset version.
Bytes header(std::string const& properties) {
    return hex("00000001") + hex(properties);
}
// The length counts bytes, not characters, in eight hex digits, so the buffer needs nine chars
// with the final zero. "\xC3\x9C" becomes 00000002 C3 9C.
Bytes text(std::string const& bytes) {
    char length[9];
    std::snprintf(length, sizeof length, "%08zX", bytes.size());
    return hex(length) + raw(bytes);
}
/// sv, vd, object, then a Long value.
Bytes entry(const char* sv, const char* vd, const char* object, const char* longValue) {
    return hex(sv) + hex(vd) + hex(object) + hex("04") + hex(longValue);
}

// The explicit size 6 keeps the zero byte from ending the string after "unit". The zero and the
// 0xFF check that a text survives a rewrite as raw bytes.
const Bytes kFirstText = text(std::string("unit\0\xFF", 6));
// These two values must stay in address order and without duplicates, because a rewrite sorts and
// merges them and the byte comparisons would then fail. The first is a Long 42 (type 04), the
// second a text (type 09).
const Bytes kValues = hex("00000002") + entry("0005", "01", "00000007", "0000002A") +
                      hex("0003 02 00000000") + hex("09") + text("on");

class PresetFileTest : public ::testing::Test {
protected:
    std::string path(std::string const& name) const { return _temp / name; }
    std::string thrownBy(std::string const& oldPath, std::string const& newPath) {
        try {
            PresetFile::renamePreset(oldPath, "Renamed", newPath);
        } catch (std::exception const& e) {
            return e.what();
        }
        return "(nothing thrown)";
    }
    // With one file written by the test, a count of 2 would mean a leftover temporary or a
    // half-made target.
    size_t entries() const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(_temp.path()), fs::directory_iterator()));
    }

    rz4test::TempFolder _temp;
};

// --- Rewrite ---

TEST_F(PresetFileTest, ARewriteInPlaceChangesOnlyTheNameAndKeepsEverythingElseByteForByte) {
    // The name grows from 3 to 8 bytes, so everything behind it moves by 5 bytes while its content
    // must stay the same.
    Bytes old = kWrittenHeader + kFirstText + text("Old") + hex("1234") + kValues;
    rz4test::writeBytes(path("Live"), old);
    PresetFile::renamePreset(path("Live"), "New Name", path("Live"));
    EXPECT_EQ(rz4test::readBytes(path("Live")),
              kWrittenHeader + kFirstText + text("New Name") + hex("1234") + kValues);
    EXPECT_EQ(entries(), 1u) << "no temporary is left behind";
}

TEST_F(PresetFileTest, ARewriteToANewPlaceCreatesTheNewFileAndRemovesTheOld) {
    rz4test::writeBytes(path("Live"), kWrittenHeader + kFirstText + text("Live") + hex("0001") + kValues);
    PresetFile::renamePreset(path("Live"), "Show", path("Show"));
    EXPECT_FALSE(fs::exists(path("Live")));
    EXPECT_EQ(rz4test::readBytes(path("Show")),
              kWrittenHeader + kFirstText + text("Show") + hex("0001") + kValues);
}

TEST_F(PresetFileTest, WithoutAnOldFileTheNewOneHoldsOnlyTheName) {
    PresetFile::renamePreset(path("missing"), "Fresh", path("Fresh"));
    EXPECT_EQ(rz4test::readBytes(path("Fresh")),
              kWrittenHeader + text("") + text("Fresh") + hex("0001 00000000"));
}

TEST_F(PresetFileTest, OldHeadersAreReplacedByTheCurrentOneWithTheValuesUnchanged) {
    struct Case {
        const char* why;
        const char* properties;
    };
    // The third case has no id 1 and puts id 10 before id 0, so properties must be found by id,
    // not by position. Versions 1 and 3 keep their values here, although the versioner empties
    // scenes of those versions.
    const Case cases[] = {
        {"preset version 1", "00000003 00000000 00000009 00000001 00000002 0000000A 00000001"},
        {"no preset version", "00000002 00000000 00000009 00000001 00000002"},
        {"string mode 0, properties out of order", "00000002 0000000A 00000002 00000000 00000008"},
        {"preset version 3", "00000002 00000000 00000009 0000000A 00000003"},
    };
    for (auto const& c : cases) {
        rz4test::writeBytes(path("p"), header(c.properties) + kFirstText + text("p") + hex("0007") + kValues);
        PresetFile::renamePreset(path("p"), "q", path("p"));
        EXPECT_EQ(rz4test::readBytes(path("p")),
                  kWrittenHeader + kFirstText + text("q") + hex("0007") + kValues)
            << c.why;
    }
}

TEST_F(PresetFileTest, ValuesComeBackInAddressOrderWithTheLaterOfTwoEntriesKept) {
    // As (device, object, state variable) the keys arrive as (2,0,0), (1,0,5), (1,7,1), (1,7,0)
    // and (1,0,5) again. The repeated key keeps 9 instead of 2, so the count drops from 5 to 4.
    Bytes values = hex("00000005") + entry("0000", "02", "00000000", "00000001") +
                   entry("0005", "01", "00000000", "00000002") + entry("0001", "01", "00000007", "00000003") +
                   entry("0000", "01", "00000007", "00000004") + entry("0005", "01", "00000000", "00000009");
    Bytes sorted = hex("00000004") + entry("0005", "01", "00000000", "00000009") +
                   entry("0000", "01", "00000007", "00000004") + entry("0001", "01", "00000007", "00000003") +
                   entry("0000", "02", "00000000", "00000001");
    rz4test::writeBytes(path("p"), kWrittenHeader + text("") + text("p") + hex("0001") + values);
    PresetFile::renamePreset(path("p"), "p", path("p"));
    EXPECT_EQ(rz4test::readBytes(path("p")), kWrittenHeader + text("") + text("p") + hex("0001") + sorted);
}

TEST_F(PresetFileTest, AFileInUcs2IsRewrittenInUtf8WithTheSameTexts) {
    // "Hi" and "\u00DC" as 2-byte lengths, big-endian units and a zero unit.
    Bytes old = header("00000003 00000000 00000009 00000001 00000001 0000000A 00000002") +
                hex("0006 0048 0069 0000") + hex("0004 00DC 0000") + hex("0002") + hex("00000001") +
                hex("0001 00 00000003") + hex("09") + hex("0006 006F 006E 0000");
    rz4test::writeBytes(path("p"), old);
    PresetFile::renamePreset(path("p"), "\xC3\x9C", path("p"));
    // "Hi" goes from length 0006, three 2-byte units with the zero, to 00000002 without it. The
    // text value "on" is converted too, so the values cannot be copied as one raw block.
    EXPECT_EQ(rz4test::readBytes(path("p")), kWrittenHeader + text("Hi") + text("\xC3\x9C") + hex("0002") +
                                                 hex("00000001 0001 00 00000003 09") + text("on"));
}

TEST_F(PresetFileTest, AnUnreadableOldFileChangesNothing) {
    Bytes good = kWrittenHeader + kFirstText + text("p") + hex("0001") + kValues;
    struct Case {
        const char* why;
        Bytes bytes;
        const char* text;
    };
    // Cutting 3 bytes off the end leaves three of the four length bytes of "on", and the first 10
    // bytes end inside the first property's id. The count 7FFFFFFF has no entry behind it, so the
    // first read must fail.
    const Case cases[] = {
        {"no stream version", header("00000002 00000001 00000002 0000000A 00000002") + kFirstText,
         "Incompatible stream version"},
        {"stream version 10", header("00000001 00000000 0000000A") + kFirstText,
         "Incompatible stream version"},
        {"cut inside the values", Bytes(good.begin(), good.end() - 3), "Stream read error"},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 10), "Stream read error"},
        {"a count beyond the file", kWrittenHeader + text("") + text("p") + hex("0001 7FFFFFFF"),
         "Stream read error"},
        {"an unknown value type",
         kWrittenHeader + text("") + text("p") + hex("0001 00000001 0000 00 00000000 80"),
         "Unknown Kivnet type"},
    };
    for (auto const& c : cases) {
        rz4test::writeBytes(path("old"), c.bytes);
        EXPECT_EQ(thrownBy(path("old"), path("new")), c.text) << c.why;
        // With the old path as target, the file must be read to its end before anything replaces
        // it, or a read error would destroy it.
        EXPECT_EQ(thrownBy(path("old"), path("old")), c.text) << c.why;
        EXPECT_EQ(rz4test::readBytes(path("old")), c.bytes) << c.why;
        EXPECT_EQ(entries(), 1u) << c.why;
    }
}

TEST_F(PresetFileTest, ANewFileThatCannotBeCreatedLeavesTheOldOne) {
    Bytes old = kWrittenHeader + kFirstText + text("p") + hex("0001") + kValues;
    rz4test::writeBytes(path("old"), old);
    EXPECT_EQ(thrownBy(path("old"), path("no folder/new")), "Stream write error");
    EXPECT_EQ(rz4test::readBytes(path("old")), old);
    EXPECT_EQ(entries(), 1u);
}

// The size limit must be set in a child process: it would also cut the test's own files.
TEST_F(PresetFileTest, AWriteCutShortByTheFileSizeLimitKeepsTheOldFile) {
    // The header takes 32 bytes and the text length 4, so the x's fill bytes 36 to 235 and the
    // 100-byte limit falls among them.
    Bytes old = kWrittenHeader + text(std::string(200, 'x')) + text("p") + hex("0001") + kValues;
    rz4test::writeBytes(path("old"), old);
    for (std::string target : {path("old"), path("new")}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // By default SIGXFSZ ends a process that writes past the limit. Ignored, it lets the
            // write fail with an error that can become the expected exception.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            try {
                PresetFile::renamePreset(path("old"), "a longer name than before", target);
            } catch (OV4::OV4Exception const& e) {
                // _exit skips the exit handlers and does not flush the stdio buffers copied by
                // fork, which would print the test's output twice.
                _exit(std::string(e.what()) == "Stream write error" ? 0 : 2);
            } catch (...) {
                _exit(3);
            }
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << target << ": 1 nothing thrown, 2 another text, 3 another type";
        EXPECT_EQ(rz4test::readBytes(path("old")), old) << target;
        EXPECT_EQ(entries(), 1u) << target;
    }
}

// --- Types ---

TEST(PresetTypes, AddressesOrderByVirtualDeviceThenObjectThenStateVariable) {
    using A = OV4Temp::LocalSVAddress;
    struct Case {
        A lower, higher;
    };
    // The pairs around 0x80000000 and 0x8000 would come out reversed if the parts were compared as
    // signed numbers of their width.
    const Case cases[] = {
        {A(1, 0, 5), A(2, 0, 0)},
        {A(1, 7, 0), A(1, 7, 1)},
        {A(1, 6, 9), A(1, 7, 0)},
        {A(0, 0xFFFFFFFF, 0xFFFF), A(1, 0, 0)},
        {A(3, 0x7FFFFFFF, 0), A(3, 0x80000000, 0)},
        {A(3, 0, 0x7FFF), A(3, 0, 0x8000)},
    };
    for (auto const& c : cases) {
        EXPECT_TRUE(c.lower < c.higher)
            << int(c.lower.vdId) << "/" << c.lower.objectId << "/" << c.lower.svId;
        EXPECT_FALSE(c.higher < c.lower);
    }
    EXPECT_FALSE(A(1, 2, 3) < A(1, 2, 3));
}

TEST(PresetTypes, AnObjectAddressStreamsItsVirtualDeviceThenItsObject) {
    OV4::KivMemoryStream stream(8);
    OV4Temp::LocalObjectAddress(2, 0x01020304).serialize(stream);
    EXPECT_EQ(stream.getBytes(), hex("02 01020304"));
    OV4Temp::LocalObjectAddress back;
    back.deserialize(stream);
    EXPECT_EQ(back.vdId, 2);
    EXPECT_EQ(back.objectId, 0x01020304u);
}

// upVersion returns whether it changed the scene. For 1 and 3 it drops the values but leaves name
// and number; version 2 passes untouched.
TEST(PresetTypes, TheVersionerEmptiesScenesOfAnyOtherPresetVersion) {
    struct Case {
        unsigned int version;
        bool changed;
    };
    const Case cases[] = {{1, true}, {2, false}, {3, true}};
    for (auto const& c : cases) {
        OV4Temp::Scene scene(OV4::KivString("Live"), 9);
        scene[OV4Temp::LocalSVAddress(1, 2, 3)] = OV4::KivValue(4);
        EXPECT_EQ(OV4Temp::Versioner.upVersion(c.version, scene), c.changed) << c.version;
        EXPECT_EQ(scene.size(), c.changed ? 0u : 1u) << c.version;
        EXPECT_EQ(scene.name, "Live");
        EXPECT_EQ(scene.number, 9);
    }
}

TEST(PresetTypes, TheStorageConfigurationDescribesTheUnit) {
    OV4Temp::PresetStorageConfiguration const& config = PresetFile::presetConfiguration();
    EXPECT_EQ(config.presetVersion, 2u);
    EXPECT_EQ(config.presetCount, 100);
    EXPECT_EQ(config.vdIds, (std::vector<unsigned char>{0, 1, 2}));
    EXPECT_EQ(config.presetFolder, "./presets/");
    // Comparing addresses demands the shared Versioner itself, not an equal copy.
    EXPECT_EQ(config.versioner, &OV4Temp::Versioner);
}

}  // namespace
