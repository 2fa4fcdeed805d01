// Shared set-up of the extension-module tests: the framework test fixture with touch helpers, a
// label of predictable size, and a recorder of control events.
#pragma once

#include <string>
#include <vector>

#include "framework/model/cocos-ext.h"
#include "tests/framework/model/FwTestSupport.h"

namespace fwtest {

/// A label without fonts: 10 points wide per byte of text, 20 points high.
class FakeLabel : public fw::CCNodeRGBA, public fw::CCLabelProtocol {
public:
    static FakeLabel* create(const char* text) {
        FakeLabel* label = new FakeLabel();
        label->init();
        label->setAnchorPoint(fw::CCPoint(0.5f, 0.5f));
        label->setString(text);
        label->autorelease();
        return label;
    }
    void setString(const char* text) override {
        m_text = text;
        setContentSize(fw::CCSize(10.f * m_text.size(), 20.f));
    }
    const char* getString() override { return m_text.c_str(); }

private:
    std::string m_text;
};

/// Base fixture with a running scene and a finger; images are made where the test names them.
class ControlsTest : public testsupport::StageTest {
protected:
    /// A white opaque PNG of the given size; returns its path.
    std::string image(const std::string& name, int width, int height) {
        return dir.file(StageTest::image(name, width, height));
    }
};

/// Records the control events it receives, by name.
class EventLog : public fw::CCObject {
public:
    void onEvent(fw::CCObject* sender, unsigned int event) {
        lastSender = sender;
        events.push_back(name(event));
    }
    static std::string name(unsigned int event) {
        switch (event) {
            case fw::extension::CCControlEventTouchDown:
                return "down";
            case fw::extension::CCControlEventTouchDragInside:
                return "dragInside";
            case fw::extension::CCControlEventTouchDragOutside:
                return "dragOutside";
            case fw::extension::CCControlEventTouchDragEnter:
                return "dragEnter";
            case fw::extension::CCControlEventTouchDragExit:
                return "dragExit";
            case fw::extension::CCControlEventTouchUpInside:
                return "upInside";
            case fw::extension::CCControlEventTouchUpOutside:
                return "upOutside";
            case fw::extension::CCControlEventTouchCancel:
                return "cancel";
            case fw::extension::CCControlEventValueChanged:
                return "valueChanged";
            default:
                return "?";
        }
    }
    /// Listens to every event of control.
    void listen(fw::extension::CCControl* control) {
        control->addTargetWithActionForControlEvents(this, cccontrol_selector(EventLog::onEvent), 0x1ff);
    }

    std::vector<std::string> events;
    fw::CCObject* lastSender = nullptr;
};

typedef std::vector<std::string> Events;

}  // namespace fwtest
