// PanelLoader: builds every screen of the application from its panel description file.
//
// A panel file is XML: "Settings" (the grid), "Include" (other files spliced in), and one "Panel"
// per page, whose child elements are the components (groups, images, labels, buttons, sliders,
// meters, text boxes, combo boxes, and the graph and wizard widgets that PanelElementRegistry
// supplies). load() returns one root node per panel and a map from component id to component.
// Frames are written against a grid of cells, in percent, from the far edge or in points, or laid
// out automatically in rows and columns (componentFrame, layoutSubComponents). One loader, made on
// first use and never destroyed. GUI thread only.
//
// Index:
//   PanelLoader.cpp            - files, includes, settings, panels, the state-variable path rule
//   PanelLoaderLayout.cpp      - frames, automatic layout, colours
//   PanelLoaderComponents.cpp  - loadComponent and the element table
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/ccTypes.h"

class OV4Layer;       // root of one loaded panel
class TiXmlElement;   // one element of a panel file
class TiXmlDocument;  // one parsed panel file
class TiXmlNode;      // a panel document or element whose children are expanded

namespace fw {
class CCNode;
}

namespace Tarnhollow {
class NetPath;  // a state-variable path built from "sv"
}

class PanelLoader {
public:
    /// One loaded panel: its root (an OV4Layer) and its components by "id".
    struct PanelInfo {
        fw::CCNode* root = nullptr;
        std::map<std::string, fw::CCNode*> idMap;
    };

    /// Receives one line per fault found in a panel file (a skipped element, a mended value).
    using DiagnosticHandler = std::function<void(std::string const&)>;

    /// The one loader.
    static PanelLoader* getInstance();

    // --- Loading ---
    /// Builds every "Panel" of the file `name` and appends one PanelInfo per panel (existing
    /// entries stay). "sv" texts of the components are read under `context`. A file without
    /// "Settings" (a missing or empty one among them) is preceded by the panel "404", at most once
    /// per call. Failures of bound widgets (OV4::OV4Exception) pass through.
    void load(std::string name, std::vector<PanelInfo>& panels, std::string const& context);
    /// Builds one component (a group with its subtree) under `parent` and registers it with the
    /// panel being built; returns it, or null when the element makes nothing.
    fw::CCNode* loadComponent(TiXmlElement* element, PanelInfo& panel, fw::CCNode* parent,
                              std::string const& context);
    /// The path an "sv" text names under `context`, its node set to the connected unit; an empty
    /// path for an empty text.
    static Tarnhollow::NetPath svPath(std::string const& sv, std::string const& context);

    // --- Frames, layout, colours ---
    /// The frame of `element` in a parent of `parentSize`: from "_layout" (points) when present,
    /// else from "pos" against the loader's grid.
    static void componentFrame(TiXmlElement const* element, fw::CCSize parentSize, fw::CCRect& frame);
    /// Writes "_layout" on the children of `element` that take part in its row or column, for a
    /// container of rect's size; "!" marks set "_absX"/"_absY" on them.
    static void layoutSubComponents(TiXmlElement* element, fw::CCRect rect, PanelInfo& panel);
    /// "r,g,b" (each kept to 8 bits) or "RRGGBB"; white for null or anything else.
    static fw::ccColor3B colorFromString(char const* text);
    /// "r,g,b,a", "r,g,b" (opaque), "RRGGBBAA" or "RRGGBB" (opaque); opaque white otherwise.
    static fw::ccColor4B colorAndAlphaFromString(char const* text);
    /// The scale of an image of textureSize shown "fill" or "aspect-fit" in a frame; (1, 1) for
    /// any other mode.
    static fw::CCPoint imageScale(std::string const& stretchMode, fw::CCSize textureSize,
                                  fw::CCSize frameSize);

    // --- Diagnostics ---
    /// Replaces where diagnostics go (standard error by default); an empty handler restores it.
    void setDiagnosticHandler(DiagnosticHandler handler);

    // --- State (read by screens, the menu bar, the mini meters and the graphs) ---
    std::map<std::string, std::string> settings;  ///< every attribute of the last "Settings"
    fw::CCSize frameSize;                         ///< window size in pixels, set at start-up
    fw::CCRect viewRect;                          ///< (0, 0) and the design resolution size
    int gridColumns = 0;                          ///< "gridX" of the last "Settings"
    int gridRows = 0;                             ///< "gridY" of the last "Settings"
    float cellWidth = 0.f;                        ///< view width / grid columns
    float cellHeight = 0.f;                       ///< view height / grid rows
    float labelFontSize = 16.f;                   ///< point size of TTF labels
    int layout = 1;                               ///< 1 tablet, 0 mobile

private:
    PanelLoader() = default;
    PanelLoader(PanelLoader const&) = delete;
    PanelLoader& operator=(PanelLoader const&) = delete;

    // --- Files (PanelLoader.cpp) ---
    /// The asset path of a panel name for the current layout.
    std::string panelPath(std::string const& name) const;
    /// Parses the file into `document`; a missing file leaves it empty. Returns whether it was read.
    bool readDocument(std::string const& name, TiXmlDocument& document);
    /// Replaces every "Include" under `parent` by the top-level elements of its file. `chain`
    /// holds the files being expanded; an include of one of them is a cycle and is skipped.
    void expandIncludes(TiXmlNode& parent, std::vector<std::string>& chain);
    void loadFile(std::string const& name, std::vector<PanelInfo>& panels, std::string const& context,
                  bool& fellBack);
    void applySettings(TiXmlElement const& element);
    void loadPanel(TiXmlElement& element, std::vector<PanelInfo>& panels, std::string const& context);
    void report(std::string const& text) const;

    // --- Elements (PanelLoaderComponents.cpp) ---
    struct Build;  // one element being built: its attributes, path and frame
    fw::CCNode* makeComponent(Build& b);
    fw::CCNode* makeGroup(Build& b);
    fw::CCNode* makeTextBox(Build& b);
    fw::CCNode* makeImage(Build& b);
    fw::CCNode* makeLabel(Build& b);
    fw::CCNode* makeButton(Build& b);
    fw::CCNode* makeMeter(Build& b);
    fw::CCNode* makePeakMeter(Build& b);
    fw::CCNode* makeSlider(Build& b);
    fw::CCNode* makeComboBox(Build& b);
    fw::CCNode* makeRegistered(Build& b);
    /// The tablet image, or its mobile form outside the tablet layout.
    std::string defaultImage(char const* tablet, char const* mobile) const;

    OV4Layer* _currentPanelRoot = nullptr;  ///< the panel being built; components register with it
    DiagnosticHandler _diagnostics;
};
