// WizardPageSupport: what the wizard screen's files share: the data-file manager, the text form of
// a state variable, the page's bindings, the result page's curve buttons and the brand filter rows
// of the chooser and tunings pages.
//
// Free functions and constants for WizardLayer's files; GUI thread only.
#pragma once

#include <set>
#include <string>

#include "graphs/PEQGraph.h"
#include "wizard/CaseInsensitiveStringComparator.h"
#include "wizard/EquipmentChooser.h"
#include "wizard/WizardLayer.h"

class FTPFileManager;  // the data-file manager the wizard's pages drive
class FilterTable;     // the brand filter of the chooser and tunings pages
class OV4GuiSVString;  // a text binding of a state variable

namespace WizardPageSupport {

/// The filter row that shows every choice.
constexpr char const* kShowAll = EquipmentChooser::SHOW_ALL;
/// The room-measurement result page, whose graph the curve buttons switch.
constexpr int kResultPage = 44;
/// The width of the tunings page's notice and of the error page's reason: the header's rule, 900 of
/// the page's 1024 columns.
constexpr float kReasonWidth = 900.f / 1024.f;

/// The result page's curve buttons and the graph switch each one stands for.
struct CurveButton {
    char const* id;
    bool PEQGraph::*shown;
};
/// Room, target and response, in the order of their tags.
extern const CurveButton kCurveButtons[3];

/// The one data-file manager.
FTPFileManager& dataFiles();

/// "VD;object;name" split in three; false unless there are exactly three non-empty names.
bool splitStateVariableText(std::string const& path, std::string parts[3]);

/// A text binding of one state variable of the connected unit; a meter also asks for its first
/// reading at once. The caller owns it.
OV4GuiSVString* _sv(WizardLayer::Binding const& b);

/// The brand rows: "Show All", then NRV and Tavel when present (in any letter case), then the rest
/// without regard to case.
void fillBrandRows(FilterTable& filter, std::set<std::string, CaseInsensitiveStringComparator> brands);

/// The filter row selected, "Show All" selected first when none is.
std::string selectedFilterRow(FilterTable& filter);

}  // namespace WizardPageSupport
