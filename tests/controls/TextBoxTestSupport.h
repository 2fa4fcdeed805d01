// What the text box's suites share: boxes on the scene that report every event to a log, and keys
// as the input dispatcher hands them on.
#pragma once

#include <string>
#include <vector>

#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/input/CCIMEDispatcher.h"
#include "tests/controls/WidgetTestSupport.h"

namespace textboxtest {

constexpr float kBoxX = 300.f, kBoxY = 300.f;  // where a box stands unless told; it is 200 x 30
const fw::ccColor3B kPlaceHolderGrey = fw::ccc3(111, 111, 111);
const fw::ccColor3B kTextGreen = fw::ccc3(0, 200, 0);
constexpr unsigned int kAllFlags = 127;  // every event a box reports

/// Base fixture: the log, and boxes made on the scene.
class TextBoxTest : public widgettest::WidgetTest {
protected:
    void TearDown() override {
        log->release();
        WidgetTest::TearDown();
    }

    /// A 200 x 30 box centred at (x, y) on the scene, reporting every event to the log.
    RZ4TextBox* addBox(const char* name, float x = kBoxX, float y = kBoxY) {
        RZ4TextBox* box =
            RZ4TextBox::create(fw::ccBLACK, "Name", fw::CCSize(200.f, 30.f), fw::kCCTextAlignmentLeft,
                               nullptr, "Arial", 15.f, 2.f, kTextGreen, kPlaceHolderGrey);
        EXPECT_NE(box, nullptr);
        box->setPosition(x, y);
        scene->addChild(box);
        box->addTargetWithActionForEvents(log, cccontrol_selector(widgettest::EventLog::onEvent), kAllFlags);
        log->name(box, name);
        return box;
    }

    /// Keys as the dispatcher hands them on: L R H E move the caret (l r h e with Shift), < and >
    /// delete backward and forward, A selects all, C copies, X cuts, V pastes; any other step is
    /// typed text.
    static void keys(std::vector<std::string> const& steps) {
        fw::CCIMEDispatcher* ime = fw::CCIMEDispatcher::sharedDispatcher();
        const std::string moves = "LRHElrhe";
        for (std::string const& step : steps) {
            const size_t move = step.size() == 1 ? moves.find(step[0]) : std::string::npos;
            if (move != std::string::npos)
                ime->dispatchMoveCaret(fw::CCIMECaretMove(move % 4), move >= 4);
            else if (step == "<")
                ime->dispatchDeleteBackward();
            else if (step == ">")
                ime->dispatchDeleteForward();
            else if (step == "A")
                ime->dispatchSelectAll();
            else if (step == "C")
                ime->dispatchCopy();
            else if (step == "X")
                ime->dispatchCut();
            else if (step == "V")
                ime->dispatchPaste();
            else
                ime->dispatchInsertText(step.c_str(), int(step.size()));
        }
    }

    widgettest::EventLog* log = new widgettest::EventLog();
};

}  // namespace textboxtest
