// Shared set-up of the widget tests: a fresh director drawing into a recording renderer with a
// running scene, a finger that touches at world points, images in a private folder, and a
// recorder of widget events.
#pragma once

#include "tests/support/StageTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/model/cocos-ext.h"
#include "framework/model/cocos2d.h"

namespace widgettest {

using testsupport::kFrame;
using TempDir = testsupport::TempDir;

/// Logs every event a widget reports, as "<name>:<flag>".
class EventLog : public fw::CCObject {
public:
    void onEvent(fw::CCObject* sender, unsigned int flag) {
        entries.push_back(nameOf(sender) + ":" + std::to_string(flag));
    }
    void onOther(fw::CCObject* sender, unsigned int flag) {
        entries.push_back("other " + nameOf(sender) + ":" + std::to_string(flag));
    }
    void name(fw::CCObject* sender, std::string const& name) { names.emplace_back(sender, name); }
    std::vector<std::string> entries;

private:
    std::string nameOf(fw::CCObject* sender) const {
        for (const auto& n : names)
            if (n.first == sender) return n.second;
        return "?";
    }
    std::vector<std::pair<fw::CCObject*, std::string>> names;
};

/// Base fixture: a running scene, a finger and a folder for images, which is the search path.
class WidgetTest : public testsupport::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({dir.path()});
    }

    /// Steps frames until seconds have passed.
    void run(float seconds) {
        for (float t = 0.f; t < seconds; t += kFrame) step();
    }
};

}  // namespace widgettest
