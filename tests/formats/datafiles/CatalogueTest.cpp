#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "formats/datafiles/WizardInfo.h"

namespace fs = std::filesystem;

namespace {
// A catalogue over two fresh folders; data files are written with the container writer itself.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("rz4-catalogue-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        speakers_ = root_ / "SpeakerTunings";
        amps_ = root_ / "AmpData";
        fs::create_directories(speakers_);
        fs::create_directories(amps_);
        savedSpeakers_ = strSpeakerXmlFolder;
        savedAmps_ = strAmpXmlFolder;
        strSpeakerXmlFolder = speakers_.string();
        strAmpXmlFolder = amps_.string();
    }
    void TearDown() override {
        strSpeakerXmlFolder = savedSpeakers_;
        strAmpXmlFolder = savedAmps_;
        fs::remove_all(root_);
    }

    static void writePlain(fs::path const& path, std::string const& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    void writeData(fs::path const& folder, std::string const& name, std::string const& xml,
                   bool scramble = true) {
        fs::path plain = root_ / "plain.tmp";
        writePlain(plain, xml);
        ASSERT_TRUE(WizardInfo().checksumFile(plain.string(), (folder / name).string(), name, scramble));
        fs::remove(plain);
    }
    static std::string tuning(const char* brand, const char* cabinets) {
        return std::string("<SpeakerTuning Brand='") + brand + "'>" + cabinets + "</SpeakerTuning>";
    }

    WizardInfo info_;
    fs::path root_, speakers_, amps_;
    std::string savedSpeakers_, savedAmps_;
};
}  // namespace

TEST_F(Catalogue, MissingFoldersGiveEmptyListsAndNoError) {
    strSpeakerXmlFolder = (root_ / "none1").string();
    strAmpXmlFolder = (root_ / "none2").string();
    WizardInfo info;
    EXPECT_NO_THROW(info.buildInfo());
    EXPECT_TRUE(info.mainSpeakerList.empty());
    EXPECT_TRUE(info.subList.empty());
    EXPECT_TRUE(info.amplifierList.empty());
    EXPECT_TRUE(info.poweredSpeakerList.empty());
}

TEST_F(Catalogue, DuplicateRemovalKeepsOnlyTheNewestDatedVersion) {
    writeData(speakers_, "NRV_X_M1_2013_01_02_03_04.zmt", tuning("NRV", ""));
    writePlain(speakers_ / "NRV_X_M1_2014_01_01_00_00.xml", tuning("NRV", ""));
    writePlain(speakers_ / "A_B.xml", "<x/>");
    writePlain(speakers_ / "A_C.xml", "<x/>");
    // Five "_" but no date: these must never compete with each other.
    writePlain(speakers_ / "My_Big_Room_Tuning_Alpha_One.xml", "<x/>");
    writePlain(speakers_ / "My_Small_Room_Tuning_Beta_Two.xml", "<x/>");

    testing::internal::CaptureStdout();
    WizardInfo().removeDuplicates(speakers_.string());
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(out, "Duplicate file found. Removing " +
                       (speakers_ / "NRV_X_M1_2013_01_02_03_04.zmt").string() + "\n");
    EXPECT_TRUE(fs::exists(speakers_ / "NRV_X_M1_2014_01_01_00_00.xml"));
    for (const char* kept :
         {"A_B.xml", "A_C.xml", "My_Big_Room_Tuning_Alpha_One.xml", "My_Small_Room_Tuning_Beta_Two.xml"})
        EXPECT_TRUE(fs::exists(speakers_ / kept)) << kept;
}

TEST_F(Catalogue, DuplicatesWithEqualDatesLoseTheOneListedSecond) {
    writePlain(speakers_ / "NRV_X_M1_2013_01_02_03_04.xml", "<x/>");
    writeData(speakers_, "NRV_X_M1_2013_01_02_03_04.zmt", "<x/>");
    testing::internal::CaptureStdout();
    WizardInfo().removeDuplicates(speakers_.string());
    std::string out = testing::internal::GetCapturedStdout();
    int left = fs::exists(speakers_ / "NRV_X_M1_2013_01_02_03_04.xml") +
               fs::exists(speakers_ / "NRV_X_M1_2013_01_02_03_04.zmt");
    EXPECT_EQ(left, 1);
    EXPECT_EQ(out.rfind("Duplicate file found. Removing ", 0), 0u);
}

// A unit's listing admits any byte in a name but the separators: the name printed of a removed
// duplicate shows its controls escaped, never raw.
TEST_F(Catalogue, ADuplicatesNameIsPrintedWithItsControlsEscaped) {
    writePlain(speakers_ / "NRV\x1b]0;x\x07\xe2\x80\xae_M1_2014_01_01_00_00.xml", "<x/>");
    writeData(speakers_, "NRV\x1b]0;x\x07\xe2\x80\xae_M1_2013_01_02_03_04.zmt", "<x/>");
    testing::internal::CaptureStdout();
    WizardInfo().removeDuplicates(speakers_.string());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Duplicate file found. Removing " + speakers_.string() +
                       "/NRV\\x1b]0;x\\x07\\xe2\\x80\\xae_M1_2013_01_02_03_04.zmt\n");
}

TEST_F(Catalogue, ScansListReadableFilesAndSplitMainsFromSubs) {
    writeData(speakers_, "NRV_X_M1_2013_01_01_00_00.zmt",
              tuning("NRV",
                     "<Cabinet Type='Top' Brand='NRV' Series='X' Model='M1' InputCount='2'/>"
                     "<Cabinet Type='Subwoofer' Brand='NRV' Series='X' Model='S1'/>"));
    writePlain(speakers_ / "Zeta_Y_M9_2013_01_01_00_00.xml",
               tuning("Zeta", "<Cabinet Type='Top' Brand='zeta' Series='y' Model='m9' InputCount='1'/>"));
    // A later tuning of the same cabinet (ignoring case) replaces the text of the earlier one.
    writePlain(speakers_ / "Zeta_Y_M9b_2013_01_01_00_00.xml",
               tuning("Zeta", "<Cabinet Type='Top' Brand='Zeta' Series='Y' Model='M9' InputCount='1'/>"));
    // Damaged container, wrong extensions, wrong root: none listed, none deleted.
    writeData(speakers_, "Bad_X_M1_2013_01_01_00_00.zmt", tuning("Bad", "<Cabinet Type='Top'/>"));
    {
        std::fstream f(speakers_ / "Bad_X_M1_2013_01_01_00_00.zmt",
                       std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(1);
        f.put('\x55');
    }
    writePlain(speakers_ / "Txt_X_M1.txt", tuning("Txt", "<Cabinet Type='Top'/>"));
    writePlain(speakers_ / "Caps_X_M1.XML", tuning("Caps", "<Cabinet Type='Top'/>"));
    writePlain(speakers_ / "Other_X_M1.xml", "<AmplifierData Brand='Other'/>");

    WizardInfo info;
    info.buildInfo();
    EXPECT_EQ(info.speakerTunings.size(), 3u);
    ASSERT_EQ(info.mainSpeakerList.size(), 2u);
    EXPECT_NE(info.mainSpeakerList[0].find("Brand='NRV'"), std::string::npos);
    EXPECT_NE(info.mainSpeakerList[1].find("Model='"), std::string::npos);
    EXPECT_EQ(info.mainSpeakerList[1].find("Brand='NRV'"), std::string::npos);
    ASSERT_EQ(info.subList.size(), 1u);
    EXPECT_NE(info.subList[0].find("Model='S1'"), std::string::npos);
    EXPECT_TRUE(fs::exists(speakers_ / "Bad_X_M1_2013_01_01_00_00.zmt"));

    CabinetInfo m1;
    m1.brand = "NRV";
    m1.model = "M1";
    EXPECT_EQ(info.getMaxSpeakerInputs(m1), 2u);
    m1.brand = "nrv";
    EXPECT_EQ(info.getMaxSpeakerInputs(m1), 0u);
}

TEST_F(Catalogue, LaterCabinetTextWinsForEqualCabinets) {
    writePlain(speakers_ / "A_X_M_2013_01_01_00_00.xml",
               tuning("A", "<Cabinet Type='Top' Brand='A' Model='m' InputCount='2'/>"));
    writePlain(speakers_ / "B_X_M_2013_01_01_00_00.xml",
               tuning("A", "<Cabinet Type='Top' Brand='a' Model='M' InputCount='4'/>"));
    WizardInfo info;
    info.buildInfo();
    ASSERT_EQ(info.mainSpeakerList.size(), 1u);
    // Listing order is the file system's: the text must be the one of the tuning read later.
    std::string later =
        info.speakerTunings.back().cabinets[0].inputCount == 4 ? "InputCount='4'" : "InputCount='2'";
    EXPECT_NE(info.mainSpeakerList[0].find(later), std::string::npos);
    CabinetInfo query;
    query.brand = "A";
    query.model = "m";
    EXPECT_EQ(info.getMaxSpeakerInputs(query), 2u);
}

TEST_F(Catalogue, AmplifiersAreListedByKindAndLoadedWholeOnDemand) {
    writeData(
        amps_, "Tavel_S_M10_2013_01_01_00_00.zmt",
        "<?xml version='1.0'?><AmplifierData Brand='Tavel' Series='S' Model='M10' DSP='True'>"
        "<Specification Sensitivity='26dB'><Data Selection='a'/></Specification>"
        "<Specification MaxAnalogInput='1.4V'><Data Selection='b'/><Data Selection='c'/></Specification>"
        "</AmplifierData>");
    writePlain(amps_ / "P_S_M1_2013_01_01_00_00.xml", "<AmplifierData Brand='P' PoweredSpeaker='True'/ >");
    writePlain(amps_ / "E_S_M1_2013_01_01_00_00.xml", "<AmplifierData Brand='Empty'/>");
    writePlain(amps_ / "N_S_M1_2013_01_01_00_00.xml", "<SpeakerTuning/>");
    writePlain(amps_ / "Q_S_M1_2013_01_01_00_00.xml", "<AmplifierData Brand='Q' PoweredSpeaker='True'>");

    WizardInfo info;
    info.buildInfo();
    ASSERT_EQ(info.amplifierList.size(), 1u);
    EXPECT_EQ(info.amplifierList[0],
              "<AmplifierInfo Brand='Tavel' Series='S' Model='M10' PoweredSpeaker='False' DSP='True'/>");
    ASSERT_EQ(info.poweredSpeakerList.size(), 1u);
    EXPECT_NE(info.poweredSpeakerList[0].find("Brand='Q'"), std::string::npos);

    AmplifierInfo tavel;
    ASSERT_TRUE(tavel.parseStringXML(info.amplifierList[0]));
    std::vector<OV4::KivString> specs;
    info.getAmpSpecs(tavel, specs);
    EXPECT_EQ(specs, (std::vector<OV4::KivString>{"26dB", "1.4V"}));
    std::vector<OV4::KivString> selections;
    info.getAmpSpecData(tavel, "1.4V", selections);
    EXPECT_EQ(selections, (std::vector<OV4::KivString>{"b", "c"}));
    AmpSpecs setting;
    info.getAmpSpecAttributes(tavel, "26dB", setting);
    EXPECT_EQ(setting.sensitivity, "26dB");

    AmplifierInfo unknown;
    unknown.brand = "Nobody";
    std::vector<OV4::KivString> none;
    EXPECT_NO_THROW(info.getAmpSpecs(unknown, none));
    EXPECT_TRUE(none.empty());

    fs::remove(amps_ / "Tavel_S_M10_2013_01_01_00_00.zmt");
    try {
        info.getAmpSpecs(tavel, specs);
        FAIL() << "no exception";
    } catch (OV4::OV4Exception const& e) {
        EXPECT_STREQ(e.what(), "Amplifier file error");
    }
}

TEST_F(Catalogue, CustomAmplifiersShareOneEntryShowingTheFirstSummaryAndTheLastPath) {
    writePlain(amps_ / "Custom_A_One_2013_01_01_00_00.xml",
               "<AmplifierData Brand='Custom' Model='One'></AmplifierData>");
    writePlain(amps_ / "Custom_B_Two_2013_01_01_00_00.xml",
               "<AmplifierData Brand='Custom' Model='Two'></AmplifierData>");
    std::vector<std::string> order;
    for (auto const& e : fs::directory_iterator(amps_)) order.push_back(e.path().filename().string());
    WizardInfo info;
    info.buildInfo();
    ASSERT_EQ(info.amplifierFiles.size(), 1u);
    bool oneFirst = order[0].find("One") != std::string::npos;
    EXPECT_EQ(info.amplifierFiles.begin()->first.model, oneFirst ? "One" : "Two");
    EXPECT_NE(info.amplifierFiles.begin()->second.find(oneFirst ? "Two" : "One"), std::string::npos);
}

TEST_F(Catalogue, WholeTuningLoadReportsFailuresAsSpeakerFileError) {
    writePlain(speakers_ / "other.xml", "<AmplifierData/>");
    writePlain(speakers_ / "broken.xml", "<SpeakerTuning>");
    writePlain(speakers_ / "badnumber.xml", "<SpeakerTuning CabinetCount='x'/>");
    SpeakerTuning tuning;
    EXPECT_NO_THROW(info_.parseFullSpeakerTuning(tuning, (speakers_ / "other.xml").string()));
    EXPECT_TRUE(tuning.brand.empty());
    for (const char* bad : {"missing.xml", "broken.xml", "badnumber.xml"}) {
        try {
            info_.parseFullSpeakerTuning(tuning, (speakers_ / bad).string());
            ADD_FAILURE() << bad;
        } catch (OV4::OV4Exception const& e) {
            EXPECT_STREQ(e.what(), "Speaker file error") << bad;
        }
    }
}
