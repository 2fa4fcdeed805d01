// The demonstration unit of "scripts/run --demo" serves every state variable a wizard page reads or
// answers, so that each page can be walked against it.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "tools/fakeunit/UnitTable.h"
#include "wizard/WizardLayer.h"

namespace {

/// "VD;object;name" as a suffix-free unit path.
std::string pathOfKey(std::string const& key) {
    // The key needs both separators. For "Node;Wizard;WizardState" they stand at 4 and 11, which
    // gives \\Node\Wizard\SV\WizardState.
    const size_t a = key.find(';'), b = key.find(';', a + 1);
    return "\\\\" + key.substr(0, a) + "\\" + key.substr(a + 1, b - a - 1) + "\\SV\\" + key.substr(b + 1);
}

// Gathers the paths from three places, the pages' binding table, the variables the screen itself
// uses and the answers in the page files, and then looks each one up in the demonstration unit.
// The set drops repeats, as many pages share a variable.
TEST(DemoUnit, ServesEveryStateVariableTheWizardPagesReadOrAnswer) {
    std::set<std::string> wanted;
    for (int n = 1; n <= 105; ++n)
        for (WizardLayer::Binding const& b : WizardLayer::pageBindings(n))
            wanted.insert("\\\\" + b.virtualDevice + "\\" + b.object + "\\SV\\" + b.stateVariable);
    // These carry the run mode, the step and the button events for the whole screen, so they are
    // named here instead of being read from a page's bindings.
    for (char const* key : {"Node;Wizard;WizardRunAll", "Node;Wizard;WizardState", "Node;Wizard;WizardEvent"})
        wanted.insert(pathOfKey(key));

    // The question pages' answers, from the shipped page files.
    int answers = 0;
    // Walks the subfolders as well, so the menu files directly in this folder are read along with
    // the step pages.
    for (auto const& entry : std::filesystem::recursive_directory_iterator(
             RZ4_SOURCE_DIR "/assets/data/PanelXML/tablet/Wizard")) {
        if (entry.path().extension() != ".xml") continue;
        TiXmlDocument document(entry.path().string().c_str());
        ASSERT_TRUE(document.LoadFile()) << entry.path();
        TiXmlElement const* settings = document.FirstChildElement("Settings");
        // A page defines up to four answers, choice1sv to choice4sv. A file without a Settings
        // element is passed over.
        for (int i = 1; settings && i <= 4; ++i) {
            const std::string n = std::to_string(i);
            if (char const* key = settings->Attribute(("choice" + n + "sv").c_str())) {
                wanted.insert(pathOfKey(key));
                // Counts each answer, also when several write the same variable and the set keeps
                // one path for them.
                ++answers;
            }
        }
    }
    // Guards against an empty pass: if the folder or the attribute names changed, nothing would be
    // gathered and the loop below would have no answers to miss.
    EXPECT_GT(answers, 10);

    fakeunit::UnitTable demo = fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml");
    // Every step of the wizard screen is one of the unit's (tests/tools walks the unit to each).
    for (int n = 1; n <= 101; ++n) {
        // The step's name is what follows the last slash: "Wizard/EQ/PromptRunAutoEQWizard" is the
        // step "PromptRunAutoEQWizard". The range ends at 101 because the tunings page and the
        // menus above it are not steps of the unit.
        const std::string panel = WizardLayer::panelName(n);
        EXPECT_EQ(demo.wizardSteps.count(panel.substr(panel.rfind('/') + 1)), 1u) << panel;
    }
    for (std::string const& path : wanted) {
        fakeunit::UnitVariable* v = demo.find(path);
        ASSERT_NE(v, nullptr) << path;
        EXPECT_TRUE(v->exists && v->enabled) << path;
    }
}

// A page that asks a question offers its answers as Choice buttons, each with the state variable and
// value it writes; a page without them only informs (its Next moves on).
TEST(WizardPages, EveryPageThatAsksOffersItsAnswersAndEveryAnswerWritesSomething) {
    int questions = 0;
    // The step pages lie in these three folders. The menus lie beside them and are left out, as
    // their buttons choose a wizard and do not answer a question.
    for (char const* folder : {"EQ", "Setup", "ZRN"}) {
        for (auto const& entry : std::filesystem::directory_iterator(
                 std::string(RZ4_SOURCE_DIR "/assets/data/PanelXML/tablet/Wizard/") + folder)) {
            SCOPED_TRACE(entry.path().filename().string());
            TiXmlDocument document(entry.path().string().c_str());
            ASSERT_TRUE(document.LoadFile());
            TiXmlElement const* settings = document.FirstChildElement("Settings");
            TiXmlElement const* panel = document.FirstChildElement("Panel");
            ASSERT_TRUE(settings && panel);
            bool asks = false;
            std::set<std::string> buttons;
            for (TiXmlElement const* e = panel->FirstChildElement(); e; e = e->NextSiblingElement()) {
                const std::string text = e->Attribute("text") ? e->Attribute("text") : "";
                // A page counts as asking when the text of one of its direct children ends in a
                // question mark.
                asks = asks || (!text.empty() && text.back() == '?');
                if (e->Attribute("id")) buttons.insert(e->Attribute("id"));
            }
            int answers = 0;
            for (int n = 1; n <= 4; ++n) {
                const std::string choice = "Choice" + std::to_string(n);
                char const* sv = settings->Attribute(("choice" + std::to_string(n) + "sv").c_str());
                char const* value = settings->Attribute(("choice" + std::to_string(n) + "value").c_str());
                // Button and variable come in pairs: a button without a variable would write
                // nothing, and a variable without a button could not be chosen.
                EXPECT_EQ(buttons.count(choice) == 1, sv != nullptr) << choice;
                if (!sv) continue;
                ++answers;
                // Two separators make the three parts that pathOfKey() splits.
                EXPECT_EQ(std::count(sv, sv + std::strlen(sv), ';'), 2) << sv;
                EXPECT_TRUE(value && *value) << choice;
            }
            // Checked both ways. A page with a single Choice button and no question mark passes as
            // one that informs.
            EXPECT_EQ(asks, answers >= 2) << "a question needs its answers, answers their question";
            questions += asks ? 1 : 0;
        }
    }
    // A lower bound, so that the loop cannot pass because no page was recognised as asking.
    EXPECT_GE(questions, 13);
}

TEST(DemoUnit, OffersAListForEveryEquipmentPageAndItsWizardReachesEachOfThem) {
    fakeunit::UnitTable demo = fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml");
    for (int n = 1; n <= 101; ++n) {
        WizardLayer::ChooserPage const* page = WizardLayer::chooserPage(n);
        if (!page) continue;
        fakeunit::UnitVariable* v = demo.find(pathOfKey(page->path));
        ASSERT_NE(v, nullptr) << page->path;
        EXPECT_GE(v->choices.size(), 3u) << page->path;
        // The unit's present answer has to be in its own list, or the chooser would have no row to
        // select for it.
        EXPECT_NE(std::find(v->choices.begin(), v->choices.end(), v->text), v->choices.end()) << page->path;
        for (std::string const& choice : v->choices)
            EXPECT_EQ(choice.find('"'), std::string::npos) << "the console cannot send " << choice;
        // The step is in the table and some other step leads to it.
        const std::string step =
            std::string(WizardLayer::panelName(n)).substr(std::string("Wizard/Setup/").size());
        EXPECT_EQ(demo.wizardSteps.count(step), 1u) << step;
        bool reached = false;
        // Asks for one step that leads here, not for a whole way from the wizard's start.
        for (auto const& entry : demo.wizardSteps) reached = reached || entry.second.next == step;
        EXPECT_TRUE(reached) << step;
    }
}

}  // namespace
