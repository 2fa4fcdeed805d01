// Loads arbitrary panel files through the panel loader, headless. The input is up to three files
// separated by lines of "=====": the panel "main", the file "part" and the panel "404", served from
// memory, so includes, cycles and the "404" fallback are all reachable. Every panel built is shown
// for one frame (drawn into a renderer that draws nothing) and then removed. The only failures a
// panel may cause are OV4::OV4Exception from its widgets; everything else is a finding.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/binding/ControlServices.h"
#include "controls/panel/PanelElementRegistry.h"
#include "controls/panel/PanelLoader.h"
#include "core/OV4Exception.h"
#include "framework/model/nodes/CCScene.h"
#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCEGLView.h"
#include "framework/render/NullRenderer.h"
#include "link/ControllerManager.h"
#include "link/TarnhollowConsoleDevice.h"

namespace {

// Each include multiplies what it includes; a few are enough to reach nesting, cycles and files
// included twice, while keeping a unit's size bounded.
constexpr size_t kMaxIncludes = 8;

/// Serves the fuzzed files by their panel paths; nothing else exists.
class MemoryFiles : public fw::CCFileUtils {
public:
    std::map<std::string, std::string> files;

    std::string fullPathForFilename(const char* fileName) override { return fileName ? fileName : ""; }
    bool isFileExist(const std::string& path) override { return files.count(path) != 0; }
    unsigned char* getFileData(const char* fileName, const char*, unsigned long* size) override {
        if (size) *size = 0;
        auto it = fileName ? files.find(fileName) : files.end();
        if (it == files.end()) return nullptr;
        auto* data = new unsigned char[it->second.size() + 1];
        std::memcpy(data, it->second.data(), it->second.size());
        if (size) *size = it->second.size();
        return data;
    }
    bool readFile(const std::string& fileName, std::vector<unsigned char>& out) override {
        auto it = files.find(fileName);
        if (it == files.end()) return false;
        out.assign(it->second.begin(), it->second.end());
        return true;
    }
};

/// A connection that never opens a socket: started, it only subscribes its mirrors.
class OfflineUnit : public Tarnhollow::TarnhollowConsoleDevice {
public:
    OfflineUnit(Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& node)
        : TarnhollowConsoleDevice(manager, node, "19272") {}
    void start() override { resubscribeAll(); }
};

struct Harness {
    MemoryFiles* files = new MemoryFiles();
    fw::NullRenderer renderer;
    fw::CCScene* scene = nullptr;
    std::vector<std::shared_ptr<OfflineUnit>> units;

    Harness() {
        fw::CCFileUtils::setSharedFileUtils(files);
        fw::CCDirector* director = fw::CCDirector::sharedDirector();
        director->setRenderer(&renderer);
        fw::CCEGLView::sharedOpenGLView()->setDesignResolutionSize(1024.f, 768.f, fw::kResolutionNoBorder);
        scene = fw::CCScene::create();
        director->runWithScene(scene);
        director->step(1.f / 30.f);

        PanelLoader::getInstance()->setDiagnosticHandler([](std::string const&) {});
        ControlServices::_deviceDefinition.address = "unit";
        Tarnhollow::ControllerManager* manager = ControlServices::getCtrlMgr();
        manager->workCallback = [] {};
        manager->setConnectionFactory(
            [this](Tarnhollow::ControllerManager& m, Tarnhollow::NetPath const& key) {
                auto unit = std::make_shared<OfflineUnit>(m, key);
                units.push_back(unit);
                return unit;
            });

        // Stand-ins for the graph and wizard-widget factories of the libraries above the controls.
        PanelElementRegistry::registerGraph(
            "PEQGraph", [](std::string const&) { return fw::CCNode::create(); },
            [](fw::CCNode*, char const*) {},
            [](fw::CCNode* graph, fw::CCSize size) { graph->setContentSize(size); });
        PanelElementRegistry::registerWidget("MicMap",
                                             [](TiXmlElement const&, fw::CCSize size) -> fw::CCNode* {
                                                 return size.width > 100.f ? fw::CCNode::create() : nullptr;
                                             });
    }

    void drainUnits() {
        OV4::KivString line;
        for (const auto& unit : units)
            while (unit->popOutputLine(line)) {
            }
        ControlServices::getCtrlMgr()->process();
    }
};

std::vector<std::string> splitFiles(std::string const& input) {
    std::vector<std::string> parts;
    const std::string separator = "\n=====\n";
    size_t start = 0;
    while (parts.size() < 2) {
        const size_t at = input.find(separator, start);
        if (at == std::string::npos) break;
        parts.push_back(input.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(input.substr(start));
    return parts;
}

size_t count(std::string const& text, std::string const& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (count(input, "Include") > kMaxIncludes) return 0;

    const std::vector<std::string> parts = splitFiles(input);
    const char* const names[] = {"main", "part", "404"};
    harness.files->files.clear();
    for (size_t i = 0; i < parts.size(); ++i)
        harness.files->files["PanelXML/tablet/" + std::string(names[i]) + ".xml"] = parts[i];

    std::vector<PanelLoader::PanelInfo> panels;
    try {
        PanelLoader::getInstance()->load("main", panels, "Fuzz");
    } catch (OV4::OV4Exception const&) {
        // A widget refused its attributes (a meter's range upside down): the load fails as a whole.
    }
    for (const auto& panel : panels) harness.scene->addChild(panel.root);
    fw::CCDirector::sharedDirector()->step(1.f / 30.f);
    harness.scene->removeAllChildrenWithCleanup(true);
    fw::CCDirector::sharedDirector()->step(1.f / 30.f);
    harness.drainUnits();
    return 0;
}
