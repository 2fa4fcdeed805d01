#include "controls/panel/PanelElementRegistry.h"

#include <map>
#include <utility>

namespace {

std::map<std::string, PanelElementRegistry::Entry>& entries() {
    static std::map<std::string, PanelElementRegistry::Entry> table;
    return table;
}

}  // namespace

bool PanelElementRegistry::isGraphName(std::string const& name) {
    for (const char* graph : {"GEQGraph", "PEQGraph", "LimiterGraph", "ZRNGraph", "CrossoverGraph",
                              "RTAGraph", "CompressorGraph"})
        if (name == graph) return true;
    return false;
}

bool PanelElementRegistry::isWidgetName(std::string const& name) {
    for (const char* widget : {"EquipmentChooser", "FilterTable", "TuningsTable", "KnobAdjust", "MicMap"})
        if (name == widget) return true;
    return false;
}

bool PanelElementRegistry::registerGraph(std::string const& name, GraphCreate create, GraphTicks ticks,
                                         GraphResize resize) {
    if (!isGraphName(name) || !create) return false;
    Entry entry;
    entry.graph = true;
    entry.createGraph = std::move(create);
    entry.ticksForGraphType = std::move(ticks);
    entry.setPreferredSize = std::move(resize);
    entries()[name] = std::move(entry);
    return true;
}

bool PanelElementRegistry::registerWidget(std::string const& name, WidgetCreate create) {
    if (!isWidgetName(name) || !create) return false;
    Entry entry;
    entry.createWidget = std::move(create);
    entries()[name] = std::move(entry);
    return true;
}

void PanelElementRegistry::unregisterElement(std::string const& name) {
    entries().erase(name);
}

PanelElementRegistry::Entry const* PanelElementRegistry::find(std::string const& name) {
    auto it = entries().find(name);
    return it == entries().end() ? nullptr : &it->second;
}
