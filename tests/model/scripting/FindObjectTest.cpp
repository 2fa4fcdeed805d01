// Scripts find objects through the host's node ("CfindPO", QMT.Find); once the device is gone they
// find nothing, and no freed node is reached.
#include <memory>
#include <string>

#include "tests/model/objects/DeviceModelSupport.h"
#include "tests/model/scripting/ScriptingTestSupport.h"

using OV4::ScriptManager;
using scripttest::ScriptingTest;

namespace {

using FindObjectTest = ScriptingTest;

TEST_F(FindObjectTest, ObjectsAreFoundAndRecordedUntilTheirDeviceGoes) {
    auto model = std::make_unique<devtest::Model>();
    host().setNode(&model->node);
    std::uintptr_t const gain = ScriptManager::handleOf(model->gain);
    std::string const handle = std::to_string(gain);

    EXPECT_EQ(run("assert(CfindPO(1, 2) == " + handle + ")"), "ok");
    EXPECT_EQ(host().getObjectsMap().at(gain), model->gain);
    EXPECT_EQ(run("assert(QMT.Find(1, 2).id == " + handle + ")"), "ok");

    struct Case {
        char const* call;
        char const* printed;
    };
    Case const misses[] = {
        {"CfindPO(9, 2)", "Open architecture exception! VD not found. VD id = 9\n"},
        {"CfindPO(1, 9)", "Open architecture exception! Object not found. Object id = 9\n"},
        {"CfindPO(0 / 0, 2)", ""},
    };
    for (Case const& c : misses) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(run(std::string("assert(select('#', ") + c.call + ") == 0)"), "ok") << c.call;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.call;
    }

    // Another device going leaves the host's node alone.
    { devtest::RecordingDevice other; }
    EXPECT_EQ(ScriptManager::getNode(state()), &model->node);

    model.reset();
    EXPECT_EQ(ScriptManager::getNode(state()), nullptr);
    EXPECT_TRUE(host().getObjectsMap().empty());
    EXPECT_EQ(run("assert(select('#', QMT.Find(1, 2)) == 0)\n"
                  "assert(QMT.ObjectInstances[" +
                  handle + "] == nil)"),
              "ok");
}

}  // namespace
