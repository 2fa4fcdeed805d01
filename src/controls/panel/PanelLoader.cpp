// PanelLoader: files, includes, settings and panels.
#include "controls/panel/PanelLoader.h"

#include <tinyxml.h>

#include <algorithm>
#include <memory>

#include "controls/binding/ControlServices.h"
#include "controls/binding/OV4Layer.h"
#include "controls/panel/PanelAttributes.h"
#include "core/Diagnostics.h"
#include "framework/model/nodes/CCLayerColor.h"
#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/runtime/CCEGLView.h"
#include "link/NetPath.h"

namespace {

const char* const kFallbackPanel = "404";

}  // namespace

PanelLoader* PanelLoader::getInstance() {
    // Never destroyed: screens may still read its settings while the program ends.
    static PanelLoader* const loader = new PanelLoader();
    return loader;
}

// ============================================================================================
// Loading
// ============================================================================================

void PanelLoader::load(std::string name, std::vector<PanelInfo>& panels, std::string const& context) {
    bool fellBack = false;
    loadFile(name, panels, context, fellBack);
}

void PanelLoader::loadFile(std::string const& name, std::vector<PanelInfo>& panels,
                           std::string const& context, bool& fellBack) {
    TiXmlDocument document;
    readDocument(name, document);
    std::vector<std::string> chain{name};
    expandIncludes(document, chain);

    if (TiXmlElement* settingsElement = document.FirstChildElement("Settings")) {
        applySettings(*settingsElement);
    } else if (!fellBack) {
        // The "404" panel stands in for a missing file; its own lack of settings must not bring
        // it back again.
        fellBack = true;
        loadFile(kFallbackPanel, panels, std::string(), fellBack);
    } else {
        report("PanelLoader: panel \"" + name + "\" has no Settings and \"404\" was already loaded");
    }

    for (TiXmlElement* panel = document.FirstChildElement("Panel"); panel;
         panel = panel->NextSiblingElement("Panel"))
        loadPanel(*panel, panels, context);
}

void PanelLoader::loadPanel(TiXmlElement& element, std::vector<PanelInfo>& panels,
                            std::string const& context) {
    OV4Layer* root = OV4Layer::create();
    if (!root) {
        report("PanelLoader: a panel root could not be made");
        return;
    }
    _currentPanelRoot = root;
    root->setPosition(viewRect.origin);
    root->setContentSize(viewRect.size);

    PanelInfo info;
    info.root = root;
    if (const char* background = element.Attribute("bgColor")) {
        fw::CCLayerColor* colour = fw::CCLayerColor::create(colorAndAlphaFromString(background),
                                                            viewRect.size.width, viewRect.size.height);
        if (colour) root->addChild(colour);
    }
    layoutSubComponents(&element, viewRect, info);
    try {
        for (TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
            loadComponent(child, info, root, context);
    } catch (...) {
        // The half-built panel never reaches a scene, so nothing else would stop its running
        // actions, which keep their nodes alive.
        root->cleanup();
        throw;
    }
    panels.push_back(info);
}

void PanelLoader::applySettings(TiXmlElement const& element) {
    settings.clear();
    for (TiXmlAttribute const* a = element.FirstAttribute(); a; a = a->Next())
        settings[a->Name()] = a->Value();

    gridColumns = PanelAttributes::integer(&element, "gridX", 0);
    gridRows = PanelAttributes::integer(&element, "gridY", 0);
    // A grid of no cells would divide by zero; one cell keeps the frames finite.
    if (gridColumns <= 0) {
        report("PanelLoader: Settings gridX missing or not positive, using 1");
        gridColumns = 1;
    }
    if (gridRows <= 0) {
        report("PanelLoader: Settings gridY missing or not positive, using 1");
        gridRows = 1;
    }
    viewRect = fw::CCRect(0.f, 0.f, 0.f, 0.f);
    viewRect.size = fw::CCEGLView::sharedOpenGLView()->getDesignResolutionSize();
    cellWidth = viewRect.size.width / static_cast<float>(gridColumns);
    cellHeight = viewRect.size.height / static_cast<float>(gridRows);
}

// ============================================================================================
// Files and includes
// ============================================================================================

std::string PanelLoader::panelPath(std::string const& name) const {
    return (layout == 1 ? "PanelXML/tablet/" : "PanelXML/mobile/") + name + ".xml";
}

bool PanelLoader::readDocument(std::string const& name, TiXmlDocument& document) {
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(
        fw::CCFileUtils::sharedFileUtils()->getFileData(panelPath(name).c_str(), "r", &size));
    if (!data) {
        report("PanelLoader: panel file \"" + panelPath(name) + "\" not found");
        return false;
    }
    // Parse errors are not fatal: whatever parsed before the error is used.
    const std::string text(reinterpret_cast<const char*>(data.get()), size);
    document.Parse(text.c_str());
    return true;
}

void PanelLoader::expandIncludes(TiXmlNode& parent, std::vector<std::string>& chain) {
    TiXmlElement* child = parent.FirstChildElement();
    while (child) {
        TiXmlElement* next = child->NextSiblingElement();
        if (std::string(child->Value()) != "Include") {
            expandIncludes(*child, chain);
            child = next;
            continue;
        }
        const char* name = child->Attribute("name");
        if (!name) {
            report("PanelLoader: Include without name skipped");
        } else if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
            report(std::string("PanelLoader: Include of \"") + name + "\" skipped: it would include itself");
        } else {
            TiXmlDocument included;
            readDocument(name, included);
            chain.push_back(name);
            expandIncludes(included, chain);
            chain.pop_back();
            for (TiXmlElement* e = included.FirstChildElement(); e; e = e->NextSiblingElement())
                parent.InsertBeforeChild(child, *e);
        }
        parent.RemoveChild(child);
        child = next;
    }
}

// ============================================================================================
// State-variable paths
// ============================================================================================

Tarnhollow::NetPath PanelLoader::svPath(std::string const& sv, std::string const& context) {
    Tarnhollow::NetPath path;
    if (sv.empty()) return path;
    std::string text = sv;
    // Three backslashes start a whole path with an empty node; anything else names a state
    // variable of the screen's object under the virtual device Preset.
    if (!context.empty() && sv.compare(0, 3, "\\\\\\") != 0)
        text = "\\\\\\Preset\\" + context + "\\SV\\" + sv;
    path.parse(OV4::KivString(text), Tarnhollow::NetPath::NP_CONSOLE, true);
    path.setNode(OV4::KivString(ControlServices::_deviceDefinition.address));
    return path;
}

// ============================================================================================
// Diagnostics
// ============================================================================================

void PanelLoader::setDiagnosticHandler(DiagnosticHandler handler) {
    _diagnostics = std::move(handler);
}

void PanelLoader::report(std::string const& text) const {
    if (_diagnostics) {
        _diagnostics(text);
        return;
    }
    diag::error(text);
}
