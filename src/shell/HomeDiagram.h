// HomeDiagram: the fixed tables of the home screen's signal-chain diagram.
//
// The 21 blocks of the panel "Home" with the module each opens and the on/off state variable each
// follows, and which parts of the diagram the unit's configuration shows. Pure: the home screen
// applies these to its panel, tests read them directly.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class HomeDiagram {
public:
    static constexpr size_t kBlockCount = 21;
    /// A block's panel index that leaves the scene's requested panel index as it is.
    static constexpr int kKeepPanelIndex = -1;

    /// One block: the component id of its touch area, the processing object and on/off state
    /// variable it follows (empty for a block without on/off state), the component ids of its "on"
    /// and "off" images, and the screen and panel index a touch on it requests.
    struct Block {
        char const* name;
        char const* object;
        char const* stateVariable;
        char const* onImage;
        char const* offImage;
        int screen;
        int panelIndex;
    };

    /// A component of the panel to show or hide.
    struct Visibility {
        char const* id;
        bool visible;
        bool operator==(Visibility const& other) const;
    };

    /// The blocks in row order (the order touches are tried in).
    static std::array<Block, kBlockCount> const& blocks();

    /// Whether the diagram ("Content") is shown: once the configuration string was read, that is
    /// when the three values are all non-zero.
    static bool contentVisible(int geqMode, int mixerMode, int crossoverConfig);
    /// The components the three configuration values show and hide, in the order the graphic EQ,
    /// the mixer and the crossover decide them; a value outside its table changes nothing.
    static std::vector<Visibility> configurationVisibility(int geqMode, int mixerMode, int crossoverConfig);
    /// The on/off state of a block from its state variable's text: only exactly "Off" is off.
    static bool isOn(std::string const& valueText);
};
