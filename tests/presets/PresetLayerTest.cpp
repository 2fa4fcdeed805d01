// The preset screen against the fake unit: its layout, its rows and buttons following the unit's
// reports, the state machine over a temporary local folder, and transfers through pyftpdlib as the
// unit's FTP server. The clock is stepped by calling the screen's update.
#include "tests/wizard/WizardTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/binding/ControlServices.h"
#include "controls/bound/OV4Button.h"
#include "controls/widgets/ClearPlacement.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/RZ4TextBox.h"
#include "formats/presets/FileSystem.h"
#include "formats/presets/PresetFile.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "presets/PresetLayer.h"
#include "presets/PresetNameRules.h"
#include "shell/RZ4Dialog.h"
#include "shell/RZ4MessageBox.h"
#include "tests/peers/FtpPeer.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/fakeunit/PresetNames.h"

namespace fs = std::filesystem;

namespace {

const std::string kPresets = "\\\\Storage\\Presets\\SV\\";
const std::string kReserved = "<>:\"/\\|?*";
const std::string kLong = "A name of forty bytes, far too long here";  // 40 bytes

std::string xmlEscape(std::string const& text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

/// A name of wide letters as long as a unit may send, with and without spaces.
std::string wideName(bool spaced) {
    std::string name;
    while (name.size() < 10000) name += spaced ? "W " : "W";
    return name;
}

/// The slot names the test unit serves: "Preset n", slot 3 empty, slot 9 only reserved characters,
/// slot 10 long, slot 5 "Five", slot 11 with letters beyond ASCII, slots 13 and 14 long and wide
/// without and with spaces, slot 15 a hidden file's name, slots 16 and 17 with a tab and a control
/// byte.
std::string slotName(int slot) {
    switch (slot) {
        case 16:
            return "Tab\tKey";
        case 17:
            return "Bell\a";
        case 15:
            return ".hidden";
        case 13:
            return wideName(false);
        case 14:
            return wideName(true);
        case 3:
            return "";
        case 5:
            return "Five";
        case 9:
            return kReserved;
        case 10:
            return kLong;
        case 11:
            return "Café Ü";
        default:
            return "Preset " + std::to_string(slot);
    }
}

fakeunit::UnitTable presetUnit(int current) {
    std::string xml = "<unit>";
    xml += "<sv path=\"" + kPresets + "CurrentPreset\" law=\"LONG\" min=\"0\" max=\"100\" units=\"" +
           std::to_string(current) + "\"/>";
    xml += "<sv path=\"" + kPresets +
           "Changed\" text=\"Unchanged\"><choice>Unchanged</choice><choice>Changed</choice></sv>";
    for (char const* command : {"Recall", "Store", "ReloadPreset", "RenamePreset"})
        xml += "<sv path=\"" + kPresets + command + "\" law=\"LONG\" min=\"0\" max=\"100\" units=\"0\"/>";
    for (int slot = 1; slot <= 100; ++slot)
        xml += "<sv path=\"" + kPresets + "Name_" + std::to_string(slot) + "\" type=\"string\" text=\"" +
               xmlEscape(slotName(slot)) + "\"/>";
    xml += "<sv path=\"\\\\Preset\\Gain\\SV\\Gain\" law=\"LinearGain\" min=\"-80\" max=\"10\"/>";
    return fakeunit::UnitTable::parse(xml + "</unit>", "preset unit");
}

class PresetLayerTest : public wizardtest::WizardStageTest {
protected:
    void SetUp() override {
        WizardStageTest::SetUp();
        rz4test::clearProxyVariables();
        FileSystem::setWritablePath(temp.file("writable"));
        PresetLayer::reset();
    }
    void TearDown() override {
        leave();
        link.reset();
        WizardStageTest::TearDown();
    }

    void connect(int current = 12, fakeunit::FakeUnit::Options const& options = {}) {
        unitCurrent = current;
        link = std::make_unique<wizardtest::ConnectedUnit>(presetUnit(current), options);
        ASSERT_TRUE(link->connected);
    }
    /// Shows the screen as the scene does and waits for every slot's name.
    void enter(bool waitForNames = true) {
        screen = PresetLayer::create();
        scene->addChild(screen);
        screen->load();
        screen->subscribe();
        if (waitForNames) {
            ASSERT_TRUE(pump([&] {
                return screen->getNamesReceived() == 100 && screen->getCurrentPreset() == unitCurrent;
            }));
        }
        tick();
    }
    void leave() {
        if (!screen) return;
        screen->unload();
        scene->removeChild(screen, true);
        screen = nullptr;
    }
    bool pump(std::function<bool()> const& condition) { return link->pump(condition); }
    /// One period of the screen's update.
    void tick(int times = 1) {
        for (int i = 0; i < times; ++i) screen->update(0.2f);
    }
    void press(int tag) {
        fw::CCNode sender;
        sender.setTag(tag);
        screen->handleButton(&sender, 0);
    }
    void type(std::string const& text) { screen->getNameDialog()->setContentText(text); }
    void selectDevice(int slot) {
        screen->getDeviceRows().selectDataElementByIndex(static_cast<unsigned>(slot - 1));
    }
    void selectFile(std::string const& name) {
        screen->getFileRows().selectDataElement(PresetDefinitionBase(name), false);
    }
    void makeFile(std::string const& name, std::string const& scene = "") {
        fs::create_directories(temp.file("writable/Presets"));
        PresetFile::renamePreset(temp.file("none"), scene.empty() ? name : scene,
                                 temp.file("writable/Presets/" + name));
    }
    std::set<std::string> files(std::string const& folder = "Presets") const {
        std::set<std::string> out;
        std::error_code ec;
        for (auto const& entry : fs::directory_iterator(temp.file("writable/" + folder), ec))
            out.insert(entry.path().filename().string());
        return out;
    }
    std::string selectedFile() {
        auto& rows = screen->getFileRows();
        return rows.selectedIndex < rows.rows.size() ? screen->getSelectedFile().name : "<none>";
    }
    PresetDefinition& row(int slot) {
        return screen->getDeviceRows().getAtIndex<PresetDefinition>(static_cast<unsigned>(slot - 1));
    }
    bool enabled(int tag) { return screen->getButton(tag)->isEnabled(); }
    double unitUnits(std::string const& name) { return link->unit.variable(kPresets + name).units; }
    std::string unitText(std::string const& name) { return link->unit.variable(kPresets + name).text; }
    std::string shownMessage() {
        auto* label = dynamic_cast<fw::CCLabelProtocol*>(screen->getMessageBox()->getTitleLabel());
        return screen->getMessageBox()->isActive() && label ? label->getString() : "<none>";
    }

    testsupport::TempDir temp;
    std::unique_ptr<wizardtest::ConnectedUnit> link;
    int unitCurrent = 0;  ///< the current preset the unit serves
    PresetLayer* screen = nullptr;
};

// --- Layout ---

TEST_F(PresetLayerTest, TablesButtonsAndDialogsTakeTheirPlacesOnAScreen1024Wide) {
    connect();
    enter();
    auto* device = screen->getDeviceTable();
    auto* file = screen->getFileTable();
    EXPECT_EQ(device->getWidth(), 336.f);
    EXPECT_EQ(file->getWidth(), 336.f);
    EXPECT_EQ(device->getPositionX() + 168.f, 218.f);
    EXPECT_EQ(file->getPositionX() + 168.f, 804.f);
    // The rows' top edge sits under the 54-point header whose top is at 630.
    EXPECT_EQ(device->getPositionY() + device->getViewHeight(), 630.f - 54.f);
    EXPECT_EQ(device->getViewHeight(), 12 * 36.f);
    auto headerTexts = [](fw::CCNode* header) {
        std::vector<std::string> out;
        for (int tag : {PresetCell::TAG_SLOT, PresetCell::TAG_NAME}) {
            auto* label = dynamic_cast<fw::CCLabelBMFont*>(header->getChildByTag(tag));
            out.push_back(label ? label->getString() : "<none>");
        }
        return out;
    };
    EXPECT_EQ(headerTexts(device->getHeader()), (std::vector<std::string>{"Slot", "Name"}));
    EXPECT_EQ(headerTexts(file->getHeader()), (std::vector<std::string>{"<none>", "Name"}));
    // Columns 54 and 282: the slot label at the margin, the name at 54 + margin.
    auto* nameLabel =
        dynamic_cast<fw::CCLabelBMFont*>(device->getHeader()->getChildByTag(PresetCell::TAG_NAME));
    EXPECT_EQ(nameLabel->getPositionX(), 64.f);
    std::vector<std::string> captions;
    for (auto* table : {static_cast<fw::CCNode*>(device), static_cast<fw::CCNode*>(file)})
        for (unsigned i = 0; i < table->getChildren()->count(); ++i)
            if (auto* label = dynamic_cast<fw::CCLabelBMFont*>(table->getChildren()->objectAtIndex(i)))
                captions.push_back(label->getString());
    EXPECT_EQ(captions, (std::vector<std::string>{"Presets in the device:", "Presets in the file system:"}));

    struct Button {
        int tag;
        std::string text;
        float x, y, width, anchorY;
    };
    const float s = 106.f;
    for (Button const& b : std::vector<Button>{{1000, "< Transfer", 512, 630, 150, 1},
                                               {1001, "Transfer >", 512, 580, 150, 1},
                                               {10, "Store", 218 - 116, 90, s, 0.5f},
                                               {11, "Recall", 218, 90, s, 0.5f},
                                               {12, "Rename", 218 + 116, 90, s, 0.5f},
                                               {22, "Rename", 804 - 116, 90, s, 0.5f},
                                               {20, "Copy", 804, 90, s, 0.5f},
                                               {21, "Delete", 804 + 116, 90, s, 0.5f}}) {
        SCOPED_TRACE(b.tag);
        RZ4ControlButton* button = screen->getButton(b.tag);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getTag(), b.tag);
        EXPECT_EQ(button->getParent(), screen);
        auto* title = dynamic_cast<fw::CCLabelProtocol*>(button->getTitleLabel());
        EXPECT_EQ(std::string(title->getString()), b.text);
        EXPECT_EQ(button->getPosition(), fw::CCPoint(b.x, b.y));
        EXPECT_EQ(button->getContentSize().width, b.width);
        EXPECT_EQ(button->getAnchorPoint(), fw::CCPoint(0.5f, b.anchorY));
    }
    EXPECT_NE(dynamic_cast<OV4Button*>(screen->getButton(11)), nullptr);
    for (RZ4Dialog* dialog : {screen->getNameDialog(), screen->getDeleteDialog()})
        EXPECT_EQ(dialog->getPanel()->getPosition(), fw::CCPoint(512, 500));
    EXPECT_EQ(screen->getNameDialog()->getTextBox()->getTag(), 3002);
    EXPECT_EQ(screen->getNameDialog()->getPlaceholderText(), "Preset Name");
    EXPECT_EQ(screen->getDeleteDialog()->getTextBox(), nullptr);
    EXPECT_EQ(std::string(screen->getDeleteDialog()->getTitleLabel()->getString()), "Confirm delete preset");
}

TEST_F(PresetLayerTest, TheButtonRowsTitlesKeepClearOfTheirEdgesAllAtOneSize) {
    connect();
    enter();
    std::set<float> scales;
    for (int tag : {10, 11, 12, 22, 20, 21}) {
        RZ4ControlButton* button = screen->getButton(tag);
        fw::CCNode* title = button->getTitleLabel();
        SCOPED_TRACE(dynamic_cast<fw::CCLabelProtocol*>(title)->getString());
        const fw::CCRect box = title->boundingBox();
        EXPECT_GE(box.getMinX(), 10.f);
        EXPECT_LE(box.getMaxX(), button->getContentSize().width - 10.f);
        scales.insert(title->getScale());
    }
    EXPECT_EQ(scales.size(), 1u) << "one row reads alike";
}

// --- Rows ---

TEST_F(PresetLayerTest, RowsShowLoadingUntilReportedThenTheSlotLabelsNamesCutToFitAndTheCurrentStar) {
    connect(12);
    enter(false);
    EXPECT_EQ(row(7).slot, "--");
    EXPECT_EQ(row(7).name, "Loading");
    ASSERT_TRUE(pump([&] { return screen->getNamesReceived() == 100; }));
    tick();
    EXPECT_EQ(row(7).slot, "07");
    EXPECT_EQ(row(100).slot, "100");
    EXPECT_EQ(row(100).name, "Preset 100");
    EXPECT_EQ(row(3).slot, "03");
    EXPECT_EQ(row(3).name, "");

    // 28 and 33 characters kept: two thirds from the start, a third from the end.
    EXPECT_EQ(PresetCell::shownName(kLong, 282), kLong.substr(0, 19) + "..." + kLong.substr(31));
    EXPECT_EQ(PresetCell::shownName(kLong, 336), kLong.substr(0, 22) + "..." + kLong.substr(29));
    EXPECT_EQ(PresetCell::shownName(kLong.substr(0, 28), 282), kLong.substr(0, 28));
    // Cut by characters, never inside one: two-, three- and four-byte characters count one each.
    {
        struct Case {
            const char* name;
            std::string text;
            float width;
            std::string shown;
        };
        const std::string e = "\xC3\xA9", yen = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
        auto times = [](std::string const& one, int n) {
            std::string out;
            for (int i = 0; i < n; ++i) out += one;
            return out;
        };
        const Case cases[] = {
            {"28 two-byte letters fit 282", times(e, 28), 282, times(e, 28)},
            {"29 two-byte letters are cut to 28", times(e, 29), 282, times(e, 19) + "..." + times(e, 9)},
            {"a cut that would split a letter", std::string(27, 'x') + e + "y", 282,
             std::string(19, 'x') + "..." + std::string(7, 'x') + e + "y"},
            {"three-byte signs", times(yen, 40), 336, times(yen, 22) + "..." + times(yen, 11)},
            {"four-byte signs", times(clef, 34), 336, times(clef, 22) + "..." + times(clef, 11)},
            {"mixed, whole", "Caf" + e + " " + yen + clef, 282, "Caf" + e + " " + yen + clef},
        };
        for (Case const& c : cases) EXPECT_EQ(PresetCell::shownName(c.text, c.width), c.shown) << c.name;
    }
    // The cell of row 10 shows the cut name; row 12 (current) carries the star.
    auto cellText = [&](int slot, int tag) {
        auto* cell = screen->getDeviceTable()->getView()->cellAtIndex(static_cast<unsigned>(slot - 1));
        auto* label = cell ? dynamic_cast<fw::CCLabelBMFont*>(cell->getChildByTag(tag)) : nullptr;
        return label ? std::string(label->getString()) : "<none>";
    };
    EXPECT_EQ(cellText(10, PresetCell::TAG_NAME), kLong.substr(0, 19) + "..." + kLong.substr(31));
    // The current slot is reported on its own line, which a loaded machine may deliver a frame later.
    EXPECT_TRUE(pump([&] {
        tick();
        return cellText(12, PresetCell::TAG_SLOT) == "12*";
    })) << cellText(12, PresetCell::TAG_SLOT);
    EXPECT_EQ(cellText(11, PresetCell::TAG_SLOT), "11");
    // A name still wider than its column after that cut is cut to the column, with or without
    // spaces, rather than running past its edge or out of its row.
    auto nameLabel = [&](int slot) {
        auto* cell = screen->getDeviceTable()->getView()->cellAtIndex(static_cast<unsigned>(slot - 1));
        return cell ? dynamic_cast<fw::CCLabelBMFont*>(cell->getChildByTag(PresetCell::TAG_NAME)) : nullptr;
    };
    // The name column less its margins and the scroll bar over the rows' right end.
    const float nameWidth = 282.f - 2.f * 10.f - RZ4TableLook::SCROLL_BAR_WIDTH;
    ASSERT_NE(nameLabel(12), nullptr);
    const float oneLine = nameLabel(12)->getContentSize().height;
    for (int slot : {13, 14}) {
        fw::CCLabelBMFont* label = nameLabel(slot);
        ASSERT_NE(label, nullptr) << slot;
        const std::string shown = label->getString();
        const std::string name = wideName(slot == 14);
        // Cut in the middle: a start and an end of the name, each of some characters.
        const size_t cut = shown.find("...");
        ASSERT_NE(cut, std::string::npos) << shown;
        const std::string start = shown.substr(0, cut), end = shown.substr(cut + 3);
        EXPECT_FALSE(start.empty()) << shown;
        EXPECT_FALSE(end.empty()) << shown;
        EXPECT_EQ(name.compare(0, start.size(), start), 0) << shown;
        EXPECT_EQ(name.compare(name.size() - end.size(), end.size(), end), 0) << shown;
        EXPECT_LE(label->getContentSize().width, nameWidth) << slot;
        EXPECT_EQ(label->getContentSize().height, oneLine) << slot;
    }

    // A recall elsewhere moves the star.
    link->unit.changeValue(kPresets + "CurrentPreset", "\\f", {"2"});
    ASSERT_TRUE(pump([&] { return screen->getCurrentPreset() == 2; }));
    tick();
    EXPECT_EQ(cellText(2, PresetCell::TAG_SLOT), "02*");
    EXPECT_EQ(cellText(12, PresetCell::TAG_SLOT), "12");
}

// --- Buttons ---

TEST_F(PresetLayerTest, ButtonsFollowReportsSelectionsFactorySlotsAndTheCurrentPreset) {
    makeFile("Local");
    connect(12);
    enter(false);
    selectDevice(5);
    selectFile("Local");
    tick();
    // Until every slot has been reported (the empty name of slot 3 included) nothing is enabled.
    for (int tag : {10, 11, 12, 20, 21, 22, 1000, 1001}) EXPECT_FALSE(enabled(tag)) << tag;
    ASSERT_TRUE(pump([&] { return screen->getNamesReceived() == 100 && screen->getCurrentPreset() == 12; }));

    struct Case {
        int slot;  // 0: no unit row selected
        bool file;
        bool changed;
        std::vector<bool>
            expected;  // Recall, Store, device Rename, Transfer >, < Transfer, Rename, Copy, Delete
    };
    const std::vector<int> tags = {11, 10, 12, 1001, 1000, 22, 20, 21};
    for (Case const& c : std::vector<Case>{
             {5, true, false, {1, 1, 1, 1, 1, 1, 1, 1}},
             {0, true, false, {0, 0, 0, 0, 0, 1, 1, 1}},
             {5, false, false, {1, 1, 1, 1, 0, 0, 0, 0}},
             {75, true, false, {1, 1, 1, 1, 1, 1, 1, 1}},
             {76, true, false, {1, 0, 0, 1, 0, 1, 1, 1}},
             {100, true, false, {1, 0, 0, 1, 0, 1, 1, 1}},
             {12, true, false, {0, 0, 1, 1, 1, 1, 1, 1}},
             {12, true, true, {1, 1, 1, 1, 1, 1, 1, 1}},
         }) {
        SCOPED_TRACE(testing::Message()
                     << "slot " << c.slot << " file " << c.file << " changed " << c.changed);
        if (c.slot)
            selectDevice(c.slot);
        else
            screen->getDeviceRows().deselect();
        if (c.file)
            selectFile("Local");
        else
            screen->getFileRows().deselect();
        link->unit.changeValue(kPresets + "Changed", "", {c.changed ? "Changed" : "Unchanged"});
        ASSERT_TRUE(pump([&] { return screen->isChanged() == c.changed; }));
        tick();
        for (size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(enabled(tags[i]), c.expected[i]) << tags[i];
    }
}

TEST_F(PresetLayerTest, RecallShowsItsMessageUntilTheUnitReportsTheCurrentPresetEvenUnchanged) {
    connect(5);
    enter();
    ASSERT_TRUE(pump([&] { return screen->getCurrentPreset() == 5; }));
    for (bool sameSlot : {false, true}) {
        SCOPED_TRACE(sameSlot);
        selectDevice(sameSlot ? 5 : 6);
        if (sameSlot) {
            // The current slot, edited: Recall is enabled and the unit reports the same slot again.
            link->unit.changeValue(kPresets + "Changed", "", {"Changed"});
            ASSERT_TRUE(pump([&] { return screen->isChanged(); }));
        }
        tick();
        ASSERT_TRUE(enabled(PresetLayer::TAG_RECALL));
        auto* recall = dynamic_cast<OV4Button*>(screen->getButton(PresetLayer::TAG_RECALL));
        recall->handleSwitch(recall, fw::extension::CCControlEventTouchUpInside);  // writes the slot
        press(PresetLayer::TAG_RECALL);
        EXPECT_EQ(shownMessage(), sameSlot ? "Recall preset 05: Five" : "Recall preset 06: Preset 6");
        EXPECT_TRUE(screen->getMessageBox()->isModal());
        ASSERT_TRUE(pump([&] { return !screen->getMessageBox()->isActive(); }));
        EXPECT_EQ(screen->getCurrentPreset(), sameSlot ? 5 : 6);
        EXPECT_FALSE(screen->isChanged());
    }
    tick();
    EXPECT_TRUE(row(5).highlighted);
    EXPECT_FALSE(row(6).highlighted);
}

// --- State machine ---

TEST_F(PresetLayerTest, UnitRenameAndStoreWriteTheNameThenTheCommandAndWaitOnAnEmptyText) {
    connect(12);
    enter();
    struct Case {
        int tag;
        int slot;
        std::string title, proposal, command, message;
        PresetLayer::State waiting;
    };
    for (Case const& c :
         std::vector<Case>{{PresetLayer::TAG_DEVICE_RENAME, 7, "Rename preset 07", "Preset 7", "RenamePreset",
                            "Rename preset 07: ", PresetLayer::STATE_UNIT_RENAME_NAMING},
                           {PresetLayer::TAG_STORE, 8, "Store preset 08", "Preset 12", "Store",
                            "Store preset 08: ", PresetLayer::STATE_STORE_NAMING}}) {
        const std::string typed = c.tag == PresetLayer::TAG_STORE ? "Stored" : "Renamed";
        SCOPED_TRACE(c.command);
        selectDevice(c.slot);
        tick();
        press(c.tag);
        tick();
        EXPECT_TRUE(screen->getNameDialog()->isShown());
        EXPECT_EQ(std::string(screen->getNameDialog()->getTitleLabel()->getString()), c.title);
        EXPECT_EQ(screen->getNameDialog()->getString(), c.proposal);
        EXPECT_EQ(screen->getState(), c.waiting);
        // An empty text goes back to waiting for OK.
        type("");
        press(PresetLayer::TAG_NAME_OK);
        tick(3);
        EXPECT_EQ(screen->getState(), c.waiting);
        EXPECT_TRUE(screen->getNameDialog()->isShown());
        type(typed);
        press(PresetLayer::TAG_NAME_TEXT);  // Enter in the text box
        tick();
        EXPECT_EQ(shownMessage(), c.message + typed);
        tick();
        EXPECT_EQ(screen->getState(), PresetLayer::STATE_IDLE);
        EXPECT_FALSE(screen->getNameDialog()->isShown());
        ASSERT_TRUE(pump([&] { return unitUnits(c.command) == c.slot; }));
        EXPECT_EQ(unitText("Name_" + std::to_string(c.slot)), typed);
        ASSERT_TRUE(pump([&] { return row(c.slot).name == typed; }));
    }
}

TEST_F(PresetLayerTest, StoreProposesTheSelectedSlotsNameWhileNoCurrentPresetIsKnown) {
    connect(0);
    enter();
    selectDevice(4);
    tick();
    press(PresetLayer::TAG_STORE);
    tick();
    EXPECT_EQ(screen->getNameDialog()->getString(), "Preset 4");
}

TEST_F(PresetLayerTest, LocalFileOperationsMoveTheStateMachineAndTheFiles) {
    connect();
    enter();
    struct Case {
        std::string what;
        std::vector<std::string> before;
        std::string selected;
        int tag;
        std::string typed;  // "<cancel>" presses Cancel
        std::set<std::string> after;
        std::string selectedAfter;
        std::string reason;  ///< said in the name dialog, which stays open
    };
    const std::vector<std::string> three = {"A", "B", "C"};
    for (Case const& c : std::vector<Case>{
             {"rename", three, "B", 22, "D", {"A", "C", "D"}, "D", ""},
             {"rename taken", three, "B", 22, "C", {"A", "B", "C"}, "B", "File \"C\" already exists"},
             {"copy", three, "A", 20, "A copy", {"A", "A copy", "B", "C"}, "A copy", ""},
             {"copy taken", three, "A", 20, "B", {"A", "B", "C"}, "A", "File \"B\" already exists"},
             {"delete only", {"A"}, "A", 21, "", {}, "<none>", ""},
             {"cancel rename", three, "B", 22, "<cancel>", {"A", "B", "C"}, "B", ""},
             {"cancel copy", three, "B", 20, "<cancel>", {"A", "B", "C"}, "B", ""},
             {"cancel delete", three, "B", 21, "<cancel>", {"A", "B", "C"}, "B", ""},
         }) {
        SCOPED_TRACE(c.what);
        fs::remove_all(temp.file("writable/Presets"));
        for (auto const& name : c.before) makeFile(name);
        screen->updateFilePresetTable(PresetDefinitionBase(c.selected));
        screen->getMessageBox()->endMessage(false);
        tick();
        press(c.tag);
        tick();
        if (c.tag == PresetLayer::TAG_DELETE) {
            ASSERT_TRUE(screen->getDeleteDialog()->isShown());
            press(c.typed == "<cancel>" ? PresetLayer::TAG_DELETE_CANCEL : PresetLayer::TAG_DELETE_OK);
        } else {
            ASSERT_TRUE(screen->getNameDialog()->isShown());
            if (c.typed == "<cancel>") {
                press(PresetLayer::TAG_NAME_CANCEL);
            } else {
                type(c.typed);
                press(PresetLayer::TAG_NAME_OK);
            }
        }
        tick(3);
        EXPECT_EQ(files(), c.after);
        EXPECT_EQ(selectedFile(), c.selectedAfter);
        EXPECT_EQ(shownMessage(), "<none>");
        EXPECT_EQ(screen->getNameDialog()->getReason(), c.reason);
        const bool keptOpen = !c.reason.empty();
        EXPECT_EQ(screen->getNameDialog()->isShown(), keptOpen);
        EXPECT_FALSE(screen->getDeleteDialog()->isShown());
        if (keptOpen) {
            press(PresetLayer::TAG_NAME_CANCEL);
            tick();
        }
        EXPECT_EQ(screen->getState(), PresetLayer::STATE_IDLE);
    }
    // Deleting the last listed file selects the new last one; the middle one, the file that moves up.
    for (unsigned position : {2u, 1u}) {
        SCOPED_TRACE(position);
        fs::remove_all(temp.file("writable/Presets"));
        for (auto const& name : three) makeFile(name);
        screen->updateFilePresetTable(static_cast<int>(position));
        std::vector<std::string> listed;
        for (auto* r : screen->getFileRows().rows)
            listed.push_back(dynamic_cast<PresetDefinitionBase&>(*r).name);
        tick();
        press(PresetLayer::TAG_DELETE);
        tick();
        press(PresetLayer::TAG_DELETE_OK);
        tick(3);
        EXPECT_EQ(files().count(listed[position]), 0u);
        EXPECT_EQ(selectedFile(), listed[position == 2 ? 1 : 2]);
        EXPECT_EQ(screen->getState(), PresetLayer::STATE_IDLE);
    }

    // The renamed and copied files carry their new names inside.
    fs::remove_all(temp.file("writable/Presets"));
    makeFile("A");
    screen->updateFilePresetTable(PresetDefinitionBase("A"));
    tick();
    press(PresetLayer::TAG_COPY);
    tick();
    EXPECT_EQ(std::string(screen->getNameDialog()->getTitleLabel()->getString()), "Copy preset \"A\"");
    EXPECT_EQ(screen->getNameDialog()->getString(), "A 02");
    // An empty text keeps the dialog open and acts as soon as a name is typed, without another OK.
    type("");
    press(PresetLayer::TAG_NAME_OK);
    tick(3);
    EXPECT_EQ(screen->getState(), PresetLayer::STATE_COPY_CONFIRMED);
    type("Z");
    tick();
    EXPECT_EQ(files(), (std::set<std::string>{"A", "Z"}));
    EXPECT_EQ(fakeunit::readPresetName(temp.file("writable/Presets/Z")), "Z");
}

TEST_F(PresetLayerTest, ACopyOfAFileThatIsNoPresetLeavesNoCopyBehindAndSaysSo) {
    connect();
    enter();
    makeFile("A");
    rz4test::writeBytes(temp.file("writable/Presets/Junk"), {0xff, 0xfe, 0x01});
    screen->updateFilePresetTable(PresetDefinitionBase("Junk"));
    tick();
    press(PresetLayer::TAG_COPY);
    tick();
    type("Junk 2");
    press(PresetLayer::TAG_NAME_OK);
    tick(3);
    EXPECT_EQ(shownMessage(), "Error copying Junk");
    EXPECT_EQ(files(), (std::set<std::string>{"A", "Junk"}));
    std::set<std::string> listed;
    for (auto* r : screen->getFileRows().rows) listed.insert(dynamic_cast<PresetDefinitionBase&>(*r).name);
    EXPECT_EQ(listed, files()) << "the table shows what is on disk";
    EXPECT_EQ(selectedFile(), "Junk");
    EXPECT_EQ(screen->getState(), PresetLayer::STATE_IDLE);
}

TEST_F(PresetLayerTest, ASlotsNameIsProposedAsTheRuleKeepsIt) {
    // The current preset, whose name the store proposes, is slot 15, named like a hidden file.
    connect(15);
    enter();
    struct Case {
        int tag, slot;
        std::string proposed;
    };
    const Case cases[] = {
        {PresetLayer::TAG_DEVICE_RENAME, 11, "Caf"},    {PresetLayer::TAG_DEVICE_RENAME, 15, "hidden"},
        {PresetLayer::TAG_DEVICE_RENAME, 16, "TabKey"}, {PresetLayer::TAG_DEVICE_RENAME, 9, ""},
        {PresetLayer::TAG_STORE, 17, "hidden"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " of slot " << c.slot);
        selectDevice(c.slot);
        tick();
        press(c.tag);
        tick();
        ASSERT_TRUE(screen->getNameDialog()->isShown());
        EXPECT_EQ(screen->getNameDialog()->getString(), c.proposed);
        if (!c.proposed.empty()) EXPECT_EQ(PresetNameRules::refusal(c.proposed), "");
        press(PresetLayer::TAG_NAME_CANCEL);
        tick();
    }
}

TEST_F(PresetLayerTest, TheNameDialogAdmitsExactlyTheCharactersTheRuleTakes) {
    connect();
    enter();
    RZ4TextBox* box = screen->getNameDialog()->getTextBox();
    ASSERT_NE(box, nullptr);
    for (int byte = 1; byte < 256; ++byte) {
        // Inside a name, where no blank is trimmed (at its ends a tab or a line end is a blank the
        // rule trims, but no key types one into the box).
        const std::string name = std::string("a") + static_cast<char>(byte) + "b";
        box->setContentText(name.c_str());
        const bool admitted = std::string(box->getContentText()) == name;
        EXPECT_EQ(admitted, PresetNameRules::refusal(PresetNameRules::nameOf(name)).empty())
            << "byte " << byte;
    }
}

TEST_F(PresetLayerTest, AnUnreadableFolderSaysSo) {
    connect();
    fs::create_directories(temp.file("writable"));
    // A file where the folder should be: the folder can be neither made nor listed.
    rz4test::writeBytes(temp.file("writable/Presets"), {1});
    enter();
    EXPECT_EQ(shownMessage(), "Error reading file list");
    EXPECT_EQ(screen->getFileRows().rows.size(), 0u);
    // Read, not glimpsed: it stays until the user acts.
    tick(30);
    EXPECT_EQ(shownMessage(), "Error reading file list");
    EXPECT_TRUE(screen->getMessageBox()->awaitsDismissal());
}

TEST_F(PresetLayerTest, ATakenNameIsSaidWholeInTheOpenDialogUntilTheUserEditsOrCloses) {
    connect();
    enter();
    const std::string taken = "Club Night Friday Late Session";
    for (auto const& name : {std::string("Warm Up"), taken}) makeFile(name);
    screen->updateFilePresetTable(PresetDefinitionBase("Warm Up"));
    tick();
    for (int tag : {PresetLayer::TAG_FILE_RENAME, PresetLayer::TAG_COPY}) {
        SCOPED_TRACE(tag);
        press(tag);
        tick();
        type(taken);
        press(PresetLayer::TAG_NAME_OK);
        tick(3);
        RZ4Dialog* dialog = screen->getNameDialog();
        const std::string said = "File \"" + taken + "\" already exists";
        EXPECT_EQ(dialog->getReason(), said) << "whole, not cut at 32 bytes";
        tick(30);  // six seconds of nothing done
        EXPECT_TRUE(dialog->isShown());
        EXPECT_EQ(dialog->getReason(), said);
        EXPECT_EQ(shownMessage(), "<none>");
        // The name is kept, all selected, with the focus.
        RZ4TextBox* box = dialog->getTextBox();
        EXPECT_EQ(RZ4TextBox::hasFocus, box);
        EXPECT_EQ(box->getSelectionStart(), 0u);
        EXPECT_EQ(box->getSelectionEnd(), taken.size());
        // An edit takes it away; a free name then goes through.
        box->moveCaret(fw::CCIMECaretMove::End, false);
        dialog->getTextBox()->insertText("!", 1);
        EXPECT_EQ(dialog->getReason(), "");
        press(PresetLayer::TAG_NAME_OK);
        tick(3);
        EXPECT_FALSE(dialog->isShown());
        EXPECT_EQ(files().count(taken + "!"), 1u);
        fs::remove(temp.file("writable/Presets/" + taken + "!"));
        makeFile("Warm Up");
        screen->updateFilePresetTable(PresetDefinitionBase("Warm Up"));
        tick();
    }
}

TEST_F(PresetLayerTest, ARefusedNameIsSaidInTheOpenDialogAndNothingIsDone) {
    makeFile("A");
    makeFile("B");
    connect();
    enter();
    const std::string dot = "A name cannot start with \".\"", blanks = "A name cannot be only blanks";
    struct Case {
        int tag;
        std::string typed, reason;
        PresetLayer::State waiting;
    };
    const Case cases[] = {
        {PresetLayer::TAG_FILE_RENAME, ".", dot, PresetLayer::STATE_FILE_RENAME_NAMING},
        {PresetLayer::TAG_FILE_RENAME, "..", dot, PresetLayer::STATE_FILE_RENAME_NAMING},
        {PresetLayer::TAG_COPY, "   ", blanks, PresetLayer::STATE_COPY_NAMING},
        {PresetLayer::TAG_COPY, ".A", dot, PresetLayer::STATE_COPY_NAMING},
        {PresetLayer::TAG_DEVICE_RENAME, " ", blanks, PresetLayer::STATE_UNIT_RENAME_NAMING},
        {PresetLayer::TAG_STORE, "..", dot, PresetLayer::STATE_STORE_NAMING},
        {PresetLayer::TAG_UPLOAD, ".A", dot, PresetLayer::STATE_UPLOAD_NAMING},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " \"" << c.typed << '"');
        selectFile("A");
        selectDevice(7);
        tick();
        press(c.tag);
        tick();
        ASSERT_TRUE(screen->getNameDialog()->isShown());
        type(c.typed);
        press(PresetLayer::TAG_NAME_OK);
        tick(3);
        EXPECT_EQ(screen->getNameDialog()->getReason(), c.reason);
        EXPECT_TRUE(screen->getNameDialog()->isShown());
        EXPECT_EQ(screen->getState(), c.waiting);
        EXPECT_EQ(files(), (std::set<std::string>{"A", "B"}));
        EXPECT_TRUE(files("PresetsTemp").empty());
        press(PresetLayer::TAG_NAME_CANCEL);
        tick();
        EXPECT_EQ(screen->getState(), PresetLayer::STATE_IDLE);
    }
    link->manager().process();
    EXPECT_EQ(unitText("Name_7"), "Preset 7");
    EXPECT_EQ(unitUnits("RenamePreset"), 0);
    EXPECT_EQ(unitUnits("Store"), 0);

    // An empty name is said too; the copy still goes through as soon as a name is there.
    selectFile("A");
    tick();
    press(PresetLayer::TAG_COPY);
    tick();
    type("");
    press(PresetLayer::TAG_NAME_OK);
    tick(2);
    EXPECT_EQ(screen->getNameDialog()->getReason(), "A name cannot be empty");
    EXPECT_EQ(screen->getState(), PresetLayer::STATE_COPY_CONFIRMED);
    type("C");
    tick(2);
    EXPECT_EQ(files(), (std::set<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(screen->getNameDialog()->isShown());
}

// Blanks at a typed name's ends are no part of it, on the unit and in the folder alike; a name the
// rule refuses for its length is refused by OK whatever put it into the box.
TEST_F(PresetLayerTest, ATypedNameIsTakenWithoutItsEndBlanksAndOneOver128CharactersIsRefused) {
    makeFile("A");
    connect();
    enter();
    struct Case {
        int tag;
        std::string typed, name;
    };
    const Case cases[] = {
        {PresetLayer::TAG_STORE, " Show", "Show"},
        {PresetLayer::TAG_DEVICE_RENAME, "Late Show  ", "Late Show"},
        {PresetLayer::TAG_COPY, "  Copy of A ", "Copy of A"},
        {PresetLayer::TAG_FILE_RENAME, " " + std::string(128, 'r') + " ", std::string(128, 'r')},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " \"" << c.typed << '"');
        selectFile(c.tag == PresetLayer::TAG_FILE_RENAME ? "Copy of A" : "A");
        selectDevice(7);
        tick();
        press(c.tag);
        tick();
        ASSERT_TRUE(screen->getNameDialog()->isShown());
        // The box's own pattern holds 128 characters: a name with its end blanks is put in past it.
        RZ4TextBox* box = screen->getNameDialog()->getTextBox();
        box->setInputMode(RZ4TextBox::kRZ4TextBoxInputModeAny);
        type(c.typed);
        box->setInputMode(RZ4TextBox::kRZ4TextBoxInputModeFileName);
        press(PresetLayer::TAG_NAME_OK);
        tick(3);
        EXPECT_EQ(screen->getNameDialog()->getReason(), "");
        EXPECT_EQ(screen->getState(), PresetLayer::STATE_IDLE);
        if (c.tag == PresetLayer::TAG_STORE || c.tag == PresetLayer::TAG_DEVICE_RENAME) {
            ASSERT_TRUE(pump([&] { return unitText("Name_7") == c.name; })) << unitText("Name_7");
        } else {
            EXPECT_EQ(files().count(c.name), 1u);
        }
    }
    EXPECT_EQ(files(), (std::set<std::string>{"A", std::string(128, 'r')}));

    const std::string tooLong = "A name cannot be longer than 128 characters";
    for (int tag : {PresetLayer::TAG_STORE, PresetLayer::TAG_COPY}) {
        SCOPED_TRACE(tag);
        selectFile("A");
        tick();
        press(tag);
        tick();
        RZ4TextBox* box = screen->getNameDialog()->getTextBox();
        box->setInputMode(RZ4TextBox::kRZ4TextBoxInputModeAny);
        type(std::string(129, 'x'));
        box->setInputMode(RZ4TextBox::kRZ4TextBoxInputModeFileName);
        press(PresetLayer::TAG_NAME_OK);
        tick(3);
        EXPECT_EQ(screen->getNameDialog()->getReason(), tooLong);
        EXPECT_TRUE(screen->getNameDialog()->isShown());
        press(PresetLayer::TAG_NAME_CANCEL);
        tick();
    }
    link->manager().process();
    EXPECT_EQ(unitText("Name_7"), "Late Show");
    EXPECT_EQ(files(), (std::set<std::string>{"A", std::string(128, 'r')}));
}

TEST_F(PresetLayerTest, ProposedNamesAreFreeAndNeverHidden) {
    // Two local files of 128 characters that differ only at the end.
    const std::string start(125, 'L');
    makeFile(start + "abc");
    makeFile(start + "abd");
    connect();
    enter();
    selectFile(start + "abd");
    tick();
    press(PresetLayer::TAG_COPY);
    tick();
    // Cut short of its own end, and said so before the number.
    const std::string copy = std::string(122, 'L') + "... 02";
    EXPECT_EQ(screen->getNameDialog()->getString(), copy);
    press(PresetLayer::TAG_NAME_OK);
    tick(3);
    EXPECT_EQ(files().count(copy), 1u);

    // "Transfer >" of a slot named like a hidden file asks for a name, and proposes a visible one.
    selectDevice(15);
    tick();
    press(PresetLayer::TAG_DOWNLOAD);
    EXPECT_EQ(screen->getState(), PresetLayer::STATE_DOWNLOAD_NAME_REFUSED);
    tick();
    EXPECT_EQ(screen->getNameDialog()->getString(), "hidden");
    press(PresetLayer::TAG_NAME_CANCEL);
    tick();
    EXPECT_EQ(files().count(".hidden"), 0u);
}

TEST(PresetCellTest, TwoLongNamesThatDifferOnlyAtTheEndShowApart) {
    std::string start = "Very long preset name for the Saturday night show";
    start.resize(127, '.');
    for (float width : {282.f, 336.f}) {
        SCOPED_TRACE(width);
        const std::string a = PresetCell::shownName(start + "1", width);
        const std::string b = PresetCell::shownName(start + "2", width);
        EXPECT_NE(a, b);
        EXPECT_EQ(a.substr(0, 17), "Very long preset ");
    }
}

// The question names the file; a name the question's line cannot hold with it starts a line of its
// own rather than breaking at a blank inside it, and one that fits stays on the question's line.
TEST_F(PresetLayerTest, TheDeleteDialogNamesTheFileItDeletesOnOneLineWhereItFits) {
    connect();
    enter();
    struct Case {
        const char* name;
        const char* question;
    };
    const Case cases[] = {
        {"A", "Confirm delete preset \"A\""},
        {"Jazz Trio 02", "Confirm delete preset\n\"Jazz Trio 02\""},
        {"Club Night Fri", "Confirm delete preset\n\"Club Night Fri\""},
    };
    makeFile("Keep Me");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFile(c.name);
        screen->updateFilePresetTable(PresetDefinitionBase(c.name));
        tick();
        press(PresetLayer::TAG_DELETE);
        tick();
        ASSERT_TRUE(screen->getDeleteDialog()->isShown());
        fw::CCLabelBMFont* title = screen->getDeleteDialog()->getTitleLabel();
        EXPECT_EQ(std::string(title->getString()), c.question);
        // Laid out, the quoted name is on one line: the question's lines are those of its text.
        const int lines = std::string(c.question).find('\n') == std::string::npos ? 1 : 2;
        fw::CCLabelBMFont* line = fw::CCLabelBMFont::create("Confirm", title->getFntFile());
        ASSERT_NE(line, nullptr);
        EXPECT_NEAR(title->getContentSize().height, lines * line->getContentSize().height, 1.f);
        press(PresetLayer::TAG_DELETE_OK);
        tick(3);
        EXPECT_EQ(files(), (std::set<std::string>{"Keep Me"}));
    }
}

// The rename and copy dialogs' boxes hold the new name: their titles keep the file they act on in
// view, laid out as the delete question is; a name too long for its line is cut in the middle.
TEST_F(PresetLayerTest, TheRenameAndCopyDialogsNameTheFileTheyActOn) {
    connect();
    enter();
    const std::string wide = "Balcony Left Rack evening set for the archive";
    std::string longest = "Rack";
    while (longest.size() < 100) longest += " Saturday evening";
    longest += " Take 7";
    const struct {
        int tag;
        std::string name;
        std::string title;
        std::string box;
    } cases[] = {
        {PresetLayer::TAG_FILE_RENAME, "A", "Rename preset \"A\"", "A"},
        {PresetLayer::TAG_COPY, "A", "Copy preset \"A\"", "A 02"},
        {PresetLayer::TAG_FILE_RENAME, "Jazz Trio 02", "Rename preset \"Jazz Trio 02\"", "Jazz Trio 02"},
        {PresetLayer::TAG_COPY, wide, "Copy preset\n\"Balcony Left Rack ...e archive\"", wide + " 02"},
        // Too long for a line of its own: its middle goes, its start and its end stay.
        {PresetLayer::TAG_FILE_RENAME, longest, "", longest},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.title);
        makeFile(c.name);
        screen->updateFilePresetTable(PresetDefinitionBase(c.name));
        tick();
        press(c.tag);
        tick();
        RZ4Dialog* dialog = screen->getNameDialog();
        ASSERT_TRUE(dialog->isShown());
        const std::string shown = dialog->getTitleLabel()->getString();
        if (c.title.empty()) {
            EXPECT_EQ(shown.rfind("Rename preset\n\"Rack Saturday", 0), 0u) << shown;
            EXPECT_NE(shown.find("..."), std::string::npos) << shown;
            EXPECT_EQ(shown.substr(shown.size() - 7), "Take 7\"") << shown;
            fw::CCLabelBMFont* line =
                fw::CCLabelBMFont::create("Rename", dialog->getTitleLabel()->getFntFile());
            ASSERT_NE(line, nullptr);
            EXPECT_NEAR(dialog->getTitleLabel()->getContentSize().height, 2 * line->getContentSize().height,
                        1.f)
                << "the question's line and the name's";
        } else {
            EXPECT_EQ(shown, c.title);
        }
        EXPECT_EQ(dialog->getString(), c.box);
        // The title's lines stay above the box, however many the name takes.
        const fw::CCRect title = ClearPlacement::worldFrame(dialog->getTitleLabel());
        EXPECT_GE(title.getMinY(), ClearPlacement::worldFrame(dialog->getTextBox()).getMaxY());
        press(PresetLayer::TAG_NAME_CANCEL);
        tick();
    }
}

TEST_F(PresetLayerTest, LocalPresetsAreListedByNameAndANewCopyTakesItsPlaceAmongThem) {
    for (auto const& name : {"show 10", "Zed", "Show 9", "apple", "Show 02 b"}) makeFile(name);
    connect();
    enter();
    auto listed = [&] {
        std::vector<std::string> names;
        for (auto* r : screen->getFileRows().rows)
            names.push_back(dynamic_cast<PresetDefinitionBase&>(*r).name);
        return names;
    };
    EXPECT_EQ(listed(), (std::vector<std::string>{"apple", "Show 02 b", "Show 9", "show 10", "Zed"}));
    selectFile("Show 9");
    tick();
    press(PresetLayer::TAG_COPY);
    tick();
    EXPECT_EQ(screen->getNameDialog()->getString(), "Show 9 02");
    type("Show 3");
    press(PresetLayer::TAG_NAME_OK);
    tick(3);
    EXPECT_EQ(listed(),
              (std::vector<std::string>{"apple", "Show 02 b", "Show 3", "Show 9", "show 10", "Zed"}));
    EXPECT_EQ(selectedFile(), "Show 3");
}

TEST_F(PresetLayerTest, SelectionsSurviveLeavingAndReturningUntilAUnitIsConnected) {
    makeFile("A");
    makeFile("B");
    connect();
    enter();
    selectDevice(3);
    screen->getFileRows().deselect();
    leave();
    enter();
    EXPECT_EQ(screen->getDeviceRows().selectedIndex, 2u);
    EXPECT_EQ(selectedFile(), "<none>");
    leave();
    PresetLayer::reset();  // what the scene does when a unit is connected
    enter();
    EXPECT_EQ(screen->getDeviceRows().selectedIndex, TableDataSource::NO_INDEX);
}

// --- Transfers with the unit's FTP server ---

class PresetTransferScreenTest : public PresetLayerTest {
protected:
    void serve(int n, std::vector<std::string> const& habits = {}) {
        fs::create_directories(temp.file("ftp/presets"));
        std::string host = "127.0.25." + std::to_string(n);
        ftp = std::make_unique<rz4test::FtpPeer>(host, temp.file("ftp"), habits);
        fakeunit::FakeUnit::Options options;
        options.address = host;
        options.ftpRoot = temp.file("ftp");
        options.presetNameReader = &fakeunit::readPresetName;
        connect(12, options);
        enter();
        screen->getTransfer().setPort(ftp->port());
    }
    std::unique_ptr<rz4test::FtpPeer> ftp;
};

TEST_F(PresetTransferScreenTest, AnUploadSendsTheFileUnderTheTypedNameAndTheUnitReloadsTheSlot) {
    serve(1);
    makeFile("Local", "Local");
    const auto before = rz4test::readBytes(temp.file("writable/Presets/Local"));
    screen->updateFilePresetTable(PresetDefinitionBase("Local"));
    selectDevice(7);
    tick();
    press(PresetLayer::TAG_UPLOAD);
    tick();
    EXPECT_EQ(std::string(screen->getNameDialog()->getTitleLabel()->getString()), "Overwrite preset 07");
    EXPECT_EQ(screen->getNameDialog()->getString(), "Local");
    type("Evening");
    press(PresetLayer::TAG_NAME_OK);
    tick(2);
    EXPECT_EQ(fakeunit::readPresetName(temp.file("ftp/presets/Preset_7.preset")), "Evening");
    EXPECT_EQ(rz4test::readBytes(temp.file("writable/Presets/Local")), before);
    EXPECT_TRUE(files("PresetsTemp").empty());
    ASSERT_TRUE(pump([&] { return unitUnits("ReloadPreset") == 7; }));
    ASSERT_TRUE(pump([&] { return row(7).name == "Evening"; }));
    EXPECT_EQ(screen->getState(), PresetLayer::STATE_IDLE);
}

TEST_F(PresetTransferScreenTest, ARefusedUploadReloadsNothing) {
    serve(2);
    makeFile("Local");
    screen->updateFilePresetTable(PresetDefinitionBase("Local"));
    selectDevice(7);
    const std::string server = "127.0.25.2:" + std::to_string(ftp->port());
    ftp.reset();  // the unit's FTP server went away
    tick();
    press(PresetLayer::TAG_UPLOAD);
    tick();
    type("Evening");
    press(PresetLayer::TAG_NAME_OK);
    tick(2);
    EXPECT_EQ(shownMessage(), "Error uploading Evening");
    EXPECT_EQ(screen->getMessageBox()->shownCause(),
              "slot 7: the unit's file server " + server + " refused the connection");
    EXPECT_TRUE(files("PresetsTemp").empty());
    EXPECT_EQ(files(), (std::set<std::string>{"Local"}));
    tick();
    link->manager().process();
    EXPECT_EQ(unitUnits("ReloadPreset"), 0);
}

// An upload the unit's full disk cut short: the slot's row says what the slot holds now, read back
// from the unit, and the failure says, a line under its cause, a cut upload the unit will not delete.
TEST_F(PresetTransferScreenTest, AFailedUploadShowsWhatTheSlotHoldsAndWhatTheUnitKept) {
    struct Case {
        const char* name;
        std::vector<std::string> habits;
        const char* row;   ///< slot 8's name after the failure
        const char* kept;  ///< the line the failure says of what the unit kept; empty: none
    };
    const Case cases[] = {
        {"a plain unit writes in place and will not delete the cut file",
         {"--plain", "--disk-full", "451:20", "--dele-reply", "553"},
         "Not a preset (20 bytes)",
         "Unit kept a cut upload: the unit will not delete presets/Preset_8.preset: 553 Could not delete "
         "file."},
        {"a plain unit that deletes the cut file", {"--plain", "--disk-full", "451:20"}, "", ""},
        {"a unit that renames leaves the slot's preset whole", {"--disk-full", "451:20"}, "DJ Set", ""},
    };
    int n = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (screen) leave();
        serve(n++, c.habits);
        PresetFile::renamePreset(temp.file("none"), "DJ Set", temp.file("ftp/presets/Preset_8.preset"));
        makeFile("Big Local", "Big Local");
        screen->updateFilePresetTable(PresetDefinitionBase("Big Local"));
        selectDevice(8);
        tick();
        press(PresetLayer::TAG_UPLOAD);
        tick();
        type("Evening");
        press(PresetLayer::TAG_NAME_OK);
        tick(2);
        EXPECT_EQ(shownMessage(), "Error uploading Evening");
        const std::string cause = screen->getMessageBox()->shownCause();
        const size_t lineEnd = cause.find('\n');
        EXPECT_EQ(lineEnd == std::string::npos ? "" : cause.substr(lineEnd + 1), c.kept) << cause;
        EXPECT_EQ(row(8).name, c.row);
        EXPECT_TRUE(files("PresetsTemp").empty()) << "the slot's read-back leaves nothing behind";
        screen->getMessageBox()->endMessage(false);
        link.reset();
        ftp.reset();
    }
}

TEST_F(PresetTransferScreenTest, AFileThatIsNoPresetOrASlotTheUnitHasNoFileForSaysWhatFailed) {
    serve(4);
    rz4test::writeBytes(temp.file("writable/Presets/Junk"), {0xff, 0xfe, 0x01});
    PresetFile::renamePreset(temp.file("none"), "Unit 7", temp.file("ftp/presets/Preset_7.preset"));
    const auto slot7 = rz4test::readBytes(temp.file("ftp/presets/Preset_7.preset"));

    // Sending a local file that cannot be read as a preset names it and sends nothing.
    screen->updateFilePresetTable(PresetDefinitionBase("Junk"));
    selectDevice(7);
    tick();
    press(PresetLayer::TAG_UPLOAD);
    tick();
    type("Evening");
    press(PresetLayer::TAG_NAME_OK);
    tick(2);
    EXPECT_EQ(shownMessage(), "Error uploading Junk");
    EXPECT_EQ(screen->getMessageBox()->shownCause().rfind("not a preset file (Stream read error", 0), 0u)
        << screen->getMessageBox()->shownCause();
    EXPECT_TRUE(screen->getMessageBox()->awaitsDismissal());
    EXPECT_EQ(rz4test::readBytes(temp.file("ftp/presets/Preset_7.preset")), slot7);
    EXPECT_TRUE(files("PresetsTemp").empty());
    EXPECT_EQ(screen->getState(), PresetLayer::STATE_IDLE);

    // "Transfer >" of a slot whose file the unit does not have.
    screen->getMessageBox()->endMessage(false);
    selectDevice(5);
    tick();
    press(PresetLayer::TAG_DOWNLOAD);
    tick();
    EXPECT_EQ(shownMessage(), "Error downloading Five");
    // Both failures wait for the user rather than fade before a new user has read them.
    EXPECT_TRUE(screen->getMessageBox()->awaitsDismissal());
    EXPECT_EQ(files(), (std::set<std::string>{"Junk"}));
    EXPECT_EQ(screen->getState(), PresetLayer::STATE_IDLE);

    // A slot whose name the rule refuses (slot 3's is empty) and whose file the unit does not have,
    // or one whose name is taken: said at once, naming the slot, with no name asked for a file
    // that would stay empty.
    for (int slot : {3, 5}) {
        SCOPED_TRACE(slot);
        if (slot == 5) makeFile("Five");
        screen->getMessageBox()->endMessage(false);
        selectDevice(slot);
        tick();
        press(PresetLayer::TAG_DOWNLOAD);
        tick(2);
        EXPECT_FALSE(screen->getNameDialog()->isShown());
        EXPECT_EQ(shownMessage(), "Error transferring Slot 0" + std::to_string(slot));
        EXPECT_EQ(screen->getMessageBox()->shownCause(),
                  "the unit has no preset in slot " + std::to_string(slot));
        EXPECT_EQ(screen->getState(), PresetLayer::STATE_IDLE);
        EXPECT_TRUE(files("PresetsTemp").empty());
    }
    EXPECT_EQ(files(), (std::set<std::string>{"Junk", "Five"}));
}

TEST_F(PresetTransferScreenTest, TransferDownloadsAFreeNameAtOnceAndAsksForAnotherForATakenOne) {
    serve(3);
    for (int slot : {4, 9})
        PresetFile::renamePreset(temp.file("none"), "Unit " + std::to_string(slot),
                                 temp.file("ftp/presets/Preset_" + std::to_string(slot) + ".preset"));
    // A free name downloads at once and selects the new file, which keeps the unit's name inside.
    selectDevice(4);
    tick();
    press(PresetLayer::TAG_DOWNLOAD);
    EXPECT_EQ(screen->getState(), PresetLayer::STATE_IDLE);
    EXPECT_EQ(files(), (std::set<std::string>{"Preset 4"}));
    EXPECT_EQ(selectedFile(), "Preset 4");
    EXPECT_EQ(fakeunit::readPresetName(temp.file("writable/Presets/Preset 4")), "Unit 4");

    // Now the name is taken: the dialog offers the next free one; a taken typed name keeps it open.
    press(PresetLayer::TAG_DOWNLOAD);
    EXPECT_EQ(screen->getState(), PresetLayer::STATE_DOWNLOAD_NAME_REFUSED);
    tick();
    EXPECT_EQ(std::string(screen->getNameDialog()->getTitleLabel()->getString()), "File exists, rename");
    EXPECT_EQ(screen->getNameDialog()->getReason(), "File \"Preset 4\" already exists");
    EXPECT_EQ(screen->getNameDialog()->getString(), "Preset 4 02");
    type("Preset 4");
    press(PresetLayer::TAG_NAME_OK);
    tick();
    EXPECT_EQ(screen->getNameDialog()->getReason(), "File \"Preset 4\" already exists");
    EXPECT_EQ(screen->getState(), PresetLayer::STATE_DOWNLOAD_NAMING);
    type("Second");
    press(PresetLayer::TAG_NAME_OK);
    tick(2);
    EXPECT_EQ(files(), (std::set<std::string>{"Preset 4", "Second"}));
    EXPECT_EQ(selectedFile(), "Second");
    EXPECT_EQ(fakeunit::readPresetName(temp.file("writable/Presets/Second")), "Second");

    // A name of reserved characters only is refused, and the proposal confirmed as it stands
    // downloads under it.
    selectDevice(9);
    tick();
    press(PresetLayer::TAG_DOWNLOAD);
    tick();
    EXPECT_EQ(screen->getNameDialog()->getString(), "Slot 09 preset");
    press(PresetLayer::TAG_NAME_OK);
    tick(2);
    EXPECT_EQ(screen->getState(), PresetLayer::STATE_IDLE);
    EXPECT_EQ(files(), (std::set<std::string>{"Preset 4", "Second", "Slot 09 preset"}));
    EXPECT_EQ(selectedFile(), "Slot 09 preset");
}

TEST_F(PresetLayerTest, TransferOfASlotWhoseNameTheRuleRefusesSaysWhyAndProposesAFreeName) {
    connect();
    makeFile("Slot 03 preset");
    makeFile("Preset 4");
    enter();
    ASSERT_EQ(row(16).name, "Tab\tKey");
    ASSERT_EQ(row(17).name, "Bell\a");
    const std::string refused = "Name not allowed, rename", taken = "File exists, rename";
    const std::string control = "A name cannot hold a tab or another control character";
    struct Case {
        int slot;
        std::string title, reason, proposed;
    };
    // The reason speaks of the slot's name, which the proposal in the box is not.
    const Case cases[] = {
        {3, refused, "Slot 03's name was refused. A name cannot be empty", "Slot 03 preset 02"},
        {9, refused, "Slot 09's name was refused. A name cannot hold \"<\"", "Slot 09 preset"},
        {11, refused, "Slot 11's name was refused. A name cannot hold a character beyond ASCII", "Caf"},
        {16, refused, "Slot 16's name was refused. " + control, "TabKey"},
        {17, refused, "Slot 17's name was refused. " + control, "Bell"},
        {13, refused, "Slot 13's name was refused. A name cannot be longer than 128 characters",
         std::string(128, 'W')},
        {15, refused, "Slot 15's name was refused. A name cannot start with \".\"", "hidden"},
        {4, taken, "File \"Preset 4\" already exists", "Preset 4 02"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.slot);
        selectDevice(c.slot);
        tick();
        press(PresetLayer::TAG_DOWNLOAD);
        tick();
        RZ4Dialog* dialog = screen->getNameDialog();
        ASSERT_TRUE(dialog->isShown());
        EXPECT_EQ(std::string(dialog->getTitleLabel()->getString()), c.title);
        EXPECT_EQ(dialog->getReason(), c.reason);
        EXPECT_EQ(dialog->getString(), c.proposed);
        EXPECT_EQ(screen->getState(), PresetLayer::STATE_DOWNLOAD_NAMING);
        EXPECT_EQ(shownMessage(), "<none>") << "nothing was fetched";
        press(PresetLayer::TAG_NAME_CANCEL);
        tick();
    }
    EXPECT_EQ(files(), (std::set<std::string>{"Slot 03 preset", "Preset 4"}));
}

}  // namespace
