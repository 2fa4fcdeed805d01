// For expansion suites: a root structure that builds nothing but logs each member-kind callback as a
// line of text, a plain member that logs its expansion and may fail, and tree-building helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "model/da/DAParameterIndex.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/ExpandInfo.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberInfo.h"
#include "tests/model/structure/StructureTestSupport.h"

namespace structuretest {

/// Logs "input begin Band_1_In", "layout end", "to DA EQ1 (4, 0)", "enum Ch1", "number Max 10",
/// "text Min 5" and so on, with each callback's definition in `definitions`.
class RecordingStructure : public StubStructure {
public:
    void onPO(bool begin, OV4::KivString const& name, OV4::KivObjectDefinition* definition) override {
        record(std::string("object ") + (begin ? "begin " : "end ") + name, definition);
    }
    void onInput(bool begin, OV4::KivString const& name, OV4::InputDefinition* definition) override {
        record(std::string("input ") + (begin ? "begin " : "end ") + name, definition);
    }
    void onOutput(bool begin, OV4::KivString const& name, OV4::OutputDefinition* definition) override {
        record(std::string("output ") + (begin ? "begin " : "end ") + name, definition);
    }
    void onLayout(bool begin, OV4::LayoutDefinition* definition) override {
        record(std::string("layout ") + (begin ? "begin" : "end"), definition);
    }
    void onFromInput(OV4::KivString const& name, OV4::FromInputDefinition* definition) override {
        record("from input " + name, definition);
    }
    void onToOutput(OV4::KivString const& name, OV4::ToOutputDefinition* definition) override {
        record("to output " + name, definition);
    }
    void onLayoutDA(OV4::KivString const& name, OV4::LayoutDADefinition* definition,
                    OV4::DAParameterIndex const& index) override {
        record("via DA " + name + at(index), definition);
    }
    void onToDA(OV4::KivString const& name, OV4::ToDADefinition* definition,
                OV4::DAParameterIndex const& index) override {
        record("to DA " + name + at(index), definition);
    }
    void onFromDA(OV4::KivString const& name, OV4::FromDADefinition* definition,
                  OV4::DAParameterIndex const& index) override {
        record("from DA " + name + at(index), definition);
    }
    void onEnum(OV4::KivString const& text, OV4::EnumDefinition* definition) override {
        record("enum " + text, definition);
    }

    /// Expands the tree below this root with a fresh naming state.
    std::vector<std::string> run() {
        OV4::MemberInfo info;
        expand(this, OV4::ExpandInfo(), info, true);
        return log;
    }

    std::vector<std::string> log;
    std::vector<void const*> definitions;

private:
    static std::string at(OV4::DAParameterIndex const& index) {
        return " (" + std::to_string(index.x) + ", " + std::to_string(index.y) + ")";
    }
    void record(std::string line, void const* definition) {
        log.push_back(std::move(line));
        definitions.push_back(definition);
    }
};

/// Starts the scripting host that conditions and expressions need, keeping its banner off the log.
inline void startScripting() {
    testing::internal::CaptureStdout();
    OV4::ScriptManager::getScriptManager()->startup();
    testing::internal::GetCapturedStdout();
}

/// A plain member that logs "child <full name>" into the structure when expanded (the naming state
/// gets its member name), or throws "boom" when told to.
class ChildMember : public OV4::StructureMember {
public:
    explicit ChildMember(OV4::KivString name, bool fails = false) : _name(std::move(name)), _fails(fails) {}
    unsigned int getMemberType() const override { return 3; }
    void expand(OV4::KivObjectStructure* structure, OV4::ExpandInfo const&, OV4::MemberInfo& info,
                bool reevaluate) override {
        if (!evaluateCondition(reevaluate)) return;
        if (_fails) throw OV4::OV4Exception("boom");
        info.setName(OV4::GROUP_MEMBER, _name);
        OV4::KivString full;
        info.getFullName(full);
        static_cast<RecordingStructure*>(structure)->log.push_back("child " + full);
    }

private:
    OV4::KivString _name;
    bool _fails;
};

}  // namespace structuretest
