/*
 * Holds the block table and the rules that turn the unit's configuration numbers into shown and
 * hidden components. The functions keep no state and touch no panel: a caller passes the three
 * modes and applies the returned list itself. Components missing from that list keep their present
 * visibility, so a mode out of range leaves its part of the diagram alone.
 */
#include "shell/HomeDiagram.h"

#include <cstring>

namespace {

constexpr int kKeep = HomeDiagram::kKeepPanelIndex;

// Screens the blocks open.
constexpr int kDiscovery = 2, kRoomEQ = 8, kGraphicEQ = 9, kFeedback = 10, kAnalyser = 11, kGenerator = 12,
              kSubharmonic = 13, kCompressor = 14, kInputDelay = 15, kCrossover = 16, kOutputPEQ = 17,
              kLimiter = 18, kOutputDelay = 19;

// The row number is a block's identity elsewhere: the home screen builds its on/off items and
// remembers a touched block by it. Empty strings mark a block without on/off state. A touch on row
// 4, LeftGEQ, asks for screen 9 with panel 2, while a kKeep row names only its screen.
const std::array<HomeDiagram::Block, HomeDiagram::kBlockCount> kBlocks = {{
    {"Discovery", "", "", "", "", kDiscovery, kKeep},
    {"RTA", "", "", "", "", kAnalyser, kKeep},
    {"SignalGenerator", "SignalGenerator", "Signal Generator", "SIGGENOn", "SIGGENOff", kGenerator, kKeep},
    {"GEQStereo", "StereoGEQ", "GraphicEQ", "SGEQOn", "SGEQOff", kGraphicEQ, 1},
    {"LeftGEQ", "LeftGEQ", "GraphicEQ", "LGEQOn", "LGEQOff", kGraphicEQ, 2},
    {"RightGEQ", "RightGEQ", "GraphicEQ", "RGEQOn", "RGEQOff", kGraphicEQ, 3},
    {"REQ", "RoomEQ", "ParametricEQ", "REQOn", "REQOff", kRoomEQ, 4},
    {"ZRN", "Zrn", "ZRN", "ZRNOn", "ZRNOff", kFeedback, kKeep},
    {"Subharmonic", "SubharmonicSynth", "SubharmonicSynth", "SUBOn", "SUBOff", kSubharmonic, kKeep},
    {"Compressor", "Compressor", "Compressor", "COMPOn", "COMPOff", kCompressor, kKeep},
    {"PreDelay", "Back Line Delay", "Delay", "BLDELOn", "BLDELOff", kInputDelay, 0},
    {"Crossover", "", "", "", "", kCrossover, kKeep},
    {"PEQHigh", "High Outputs PEQ", "ParametricEQ", "PEQHOn", "PEQHOff", kOutputPEQ, 1},
    {"LimiterHigh", "High Outputs Limiter", "Limiter", "LIMHOn", "LIMHOff", kLimiter, 1},
    {"DelayHigh", "High Outputs Delay", "Delay", "DELHOn", "DELHOff", kOutputDelay, 1},
    {"PEQMid", "Mid Outputs PEQ", "ParametricEQ", "PEQMOn", "PEQMOff", kOutputPEQ, 2},
    {"LimiterMid", "Mid Outputs Limiter", "Limiter", "LIMMOn", "LIMMOff", kLimiter, 2},
    {"DelayMid", "Mid Outputs Delay", "Delay", "DELMOn", "DELMOff", kOutputDelay, 2},
    {"PEQLow", "Low Outputs PEQ", "ParametricEQ", "PEQLOn", "PEQLOff", kOutputPEQ, 3},
    {"LimiterLow", "Low Outputs Limiter", "Limiter", "LIMLOn", "LIMLOff", kLimiter, 3},
    {"DelayLow", "Low Outputs Delay", "Delay", "DELLOn", "DELLOff", kOutputDelay, 3},
}};

}  // namespace

bool HomeDiagram::Visibility::operator==(Visibility const& other) const {
    // The ids are plain character pointers, so == on them would compare addresses and could call
    // equal texts different.
    return std::strcmp(id, other.id) == 0 && visible == other.visible;
}

std::array<HomeDiagram::Block, HomeDiagram::kBlockCount> const& HomeDiagram::blocks() {
    return kBlocks;
}

bool HomeDiagram::contentVisible(int geqMode, int mixerMode, int crossoverConfig) {
    return geqMode != 0 && mixerMode != 0 && crossoverConfig != 0;
}

std::vector<HomeDiagram::Visibility> HomeDiagram::configurationVisibility(int geqMode, int mixerMode,
                                                                          int crossoverConfig) {
    // The home screen asks every frame: one allocation for the most it can hold (3 + 2 + 7).
    std::vector<Visibility> result;
    result.reserve(12);
    // Mode 1 shows the stereo block and hides the left and right ones, and mode 2 does the
    // reverse. Both cases list all three, so a change of mode also undoes the earlier one.
    if (geqMode == 1 || geqMode == 2) {
        const bool stereo = geqMode == 1;
        result.push_back({"GEQStereo", stereo});
        result.push_back({"LeftGEQ", !stereo});
        result.push_back({"RightGEQ", !stereo});
    }
    if (mixerMode == 1 || mixerMode == 2) {
        const bool stereo = mixerMode == 1;
        result.push_back({"InputStereo", stereo});
        result.push_back({"InputMono", !stereo});
    }
    // 1, 3, 5: one, two or three output bands; 2 and 4 add a mono sub on the low band. One band
    // has no low band, so its low lines and labels stay as they were.
    if (crossoverConfig >= 1 && crossoverConfig <= 5) {
        result.push_back({"HighGroup", true});
        // Configuration 4 shows all three groups with the mono low parts; 3 shows high and low,
        // hides mid and uses the stereo low parts; 1 shows the high group alone.
        result.push_back({"MidGroup", crossoverConfig >= 4});
        result.push_back({"LowGroup", crossoverConfig >= 2});
        if (crossoverConfig >= 2) {
            const bool stereoLow = crossoverConfig == 3 || crossoverConfig == 5;
            result.push_back({"LowLinesStereo", stereoLow});
            result.push_back({"LowLabelsStereo", stereoLow});
            result.push_back({"LowLinesMono", !stereoLow});
            result.push_back({"LowLabelsMono", !stereoLow});
        }
    }
    return result;
}

bool HomeDiagram::isOn(std::string const& valueText) {
    // The comparison is case-sensitive, so an empty text or "off" counts as on.
    return valueText != "Off";
}
