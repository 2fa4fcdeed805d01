// GraphRegistration: enters the graph classes into the panel loader's element registry.
//
// The loader lives below the graphs, so it finds them by element name in PanelElementRegistry.
// The executable calls registerGraphs() once at start-up (AppServices::install) and tests call it
// themselves; there are no static initialisers, which a static library would drop. Calling it again
// replaces the entries. GUI thread only.
#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "controls/panel/PanelElementRegistry.h"
#include "framework/model/base/CCGeometry.h"
#include "graphs/GraphAxisPresets.h"
#include "graphs/RZ4Graph.h"

class GraphRegistration {
public:
    /// Registers every graph class under its element name.
    static void registerGraphs();

    /// Registers graph class G for one element name: the loader makes it with G::create (given the
    /// panel's context when create takes a std::string, the object name; else create()), applies
    /// _ticksForGraphType with the element name and calls setPreferredSize with the frame size.
    /// False when the name is not a graph element.
    template <typename G>
    static bool add(std::string const& name) {
        static_assert(std::is_base_of<RZ4Graph, G>::value, "graphs derive from RZ4Graph");
        return PanelElementRegistry::registerGraph(
            name, [](std::string const& context) -> fw::CCNode* { return create<G>(context, 0); },
            [](fw::CCNode* node, char const* elementName) {
                _ticksForGraphType(dynamic_cast<RZ4Graph*>(node), elementName);
            },
            [](fw::CCNode* node, fw::CCSize size) {
                if (auto* graph = dynamic_cast<RZ4Graph*>(node)) graph->setPreferredSize(size);
            });
    }

private:
    // The int/long pair prefers the context form when G::create accepts the object name.
    template <typename G>
    static auto create(std::string const& context, int) -> decltype(G::create(context)) {
        return G::create(context);
    }
    template <typename G>
    static auto create(std::string const&, long) -> decltype(G::create()) {
        return G::create();
    }
};
