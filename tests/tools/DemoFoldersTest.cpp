// The demonstration's file peers as "scripts/run --demo" lays them out: preset slots whose names are
// the ones the demonstration unit reports, data-file containers the application accepts, manifests
// naming every container of the store, and an update list that offers nothing newer than the unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "formats/datafiles/DataFileNames.h"
#include "formats/datafiles/WizardInfo.h"
#include "presets/FirmwareUpdate.h"
#include "tests/support/TempDir.h"
#include "tools/demofiles/DemoFolders.h"
#include "tools/fakeunit/PresetNames.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoFolders, HoldTheUnitsPresetsValidDataFilesAndAListWithNothingNewer) {
    testsupport::TempDir out;
    demofiles::writeDemoFolders(RZ4_FIXTURES_DIR "/demo", out.path());
    fakeunit::UnitTable unit = fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml");

    int presets = 0;
    for (auto const& entry : fs::directory_iterator(out.file("ftp/presets"))) {
        std::string name = entry.path().stem().string();  // Preset_N
        auto* reported = unit.find("\\\\Storage\\Presets\\SV\\Name_" + name.substr(7));
        ASSERT_NE(reported, nullptr) << name;
        EXPECT_EQ(fakeunit::readPresetName(entry.path().string()), reported->text) << name;
        ++presets;
    }
    EXPECT_GE(presets, 3);
    // Every slot the unit gives a name of its own (not the empty slots' "User N" or "Factory N") has
    // its file, so that "Transfer >" works on each of them.
    for (int slot = 1; slot <= 100; ++slot) {
        const std::string name = unit.find("\\\\Storage\\Presets\\SV\\Name_" + std::to_string(slot))->text;
        const bool placeholder =
            name == "User " + std::to_string(slot) || name == "Factory " + std::to_string(slot);
        if (placeholder || std::none_of(name.begin(), name.end(), ::isalpha)) continue;
        EXPECT_TRUE(fs::exists(out.file("ftp/presets/Preset_" + std::to_string(slot) + ".preset")))
            << slot << " " << name;
    }

    std::set<std::string> containers;
    for (auto const& entry : fs::recursive_directory_iterator(out.path())) {
        if (entry.path().extension() != ".zmt") continue;
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(DataFileNames::fileIsValid(name)) << name;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        unsigned int payload = 0;
        EXPECT_TRUE(
            WizardInfo().checkData(bytes.data(), static_cast<unsigned int>(bytes.size()), payload, name))
            << name;
        containers.insert(entry.path().parent_path().filename().string() + "/" + name);
    }
    for (std::string const store : {"vexo-speaker-tunings", "vexo-amplifier-data"}) {
        std::ifstream manifest(out.file("store/" + store + "/Manifest"));
        int listed = 0;
        for (std::string line; std::getline(manifest, line); ++listed)
            EXPECT_TRUE(containers.count(store + "/" + line)) << line;
        EXPECT_GT(listed, 0) << store;
    }

    firmwareVersion newest =
        FirmwareUpdate::latestVersionFromXML(out.file("store/vexo-rz4-update/update.xml"));
    EXPECT_FALSE(newest.imageUrl.empty());
    EXPECT_FALSE(newest.isNewerThan(firmwareVersion(unit.attributes.at("\\\\Node\\AT\\Software_Version"))));
}

}  // namespace
