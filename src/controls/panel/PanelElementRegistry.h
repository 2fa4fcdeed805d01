// PanelElementRegistry: the panel elements whose widgets live above the controls.
//
// The graphs ("GEQGraph", "PEQGraph", "LimiterGraph", "ZRNGraph", "CrossoverGraph", "RTAGraph",
// "CompressorGraph") and the set-up wizard's widgets ("EquipmentChooser", "FilterTable",
// "TuningsTable", "KnobAdjust", "MicMap") are made by libraries that depend on this one, so they
// enter their factories here when the program starts and the panel loader looks them up by
// element name. An element with no factory makes nothing, as an unknown element does. Only these
// twelve names can be registered. GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "framework/model/base/CCGeometry.h"

class TiXmlElement;  // the panel element being built

namespace fw {
class CCNode;
}

class PanelElementRegistry {
public:
    /// Makes a graph for the screen's context (graphs that take none ignore it); autoreleased, or
    /// null when it cannot be made.
    using GraphCreate = std::function<fw::CCNode*(std::string const& context)>;
    /// `_ticksForGraphType`: fills the new graph's axes, grid, labels and ticks for the element
    /// name.
    using GraphTicks = std::function<void(fw::CCNode* graph, char const* elementName)>;
    /// `RZ4Graph::setPreferredSize`: the graph lays itself out for its frame.
    using GraphResize = std::function<void(fw::CCNode* graph, fw::CCSize size)>;
    /// Makes a wizard widget for the element (its attributes) and its frame size; autoreleased, or
    /// null when it cannot be made.
    using WidgetCreate = std::function<fw::CCNode*(TiXmlElement const& element, fw::CCSize frameSize)>;

    /// What the loader asks of one registered element.
    struct Entry {
        bool graph = false;
        GraphCreate createGraph;
        GraphTicks ticksForGraphType;
        GraphResize setPreferredSize;
        WidgetCreate createWidget;
    };

    // --- Registration ---
    /// Enters (or replaces) the factory of a graph element; false for any other name.
    static bool registerGraph(std::string const& name, GraphCreate create, GraphTicks ticks,
                              GraphResize resize);
    /// Enters (or replaces) the factory of a wizard-widget element; false for any other name.
    static bool registerWidget(std::string const& name, WidgetCreate create);
    /// Removes the factory of the element, if any.
    static void unregisterElement(std::string const& name);

    // --- Lookup ---
    /// Whether the name is one of the graph or wizard-widget elements.
    static bool isGraphName(std::string const& name);
    static bool isWidgetName(std::string const& name);
    /// The factory of the element, or null when none is registered.
    static Entry const* find(std::string const& name);
};
