#include "wizard/WizardPageSupport.h"

#include "controls/binding/ControlSVT.h"
#include "controls/binding/OV4GuiSVString.h"
#include "controls/table/DeviceDefinition.h"
#include "controls/table/TableDataSource.h"
#include "datafiles/FTPFileManager.h"
#include "link/NetPath.h"
#include "shell/ControlLayer.h"
#include "wizard/FilterDefinitionBase.h"
#include "wizard/FilterTable.h"

namespace WizardPageSupport {

const CurveButton kCurveButtons[3] = {{"RoomButton", &PEQGraph::showRoom},
                                      {"TargetButton", &PEQGraph::showTarget},
                                      {"ResponseButton", &PEQGraph::showResponse}};

FTPFileManager& dataFiles() {
    return *FTPFileManager::getInstance();
}

bool splitStateVariableText(std::string const& path, std::string parts[3]) {
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t end = i < 2 ? path.find(';', start) : path.size();
        if (end == std::string::npos) return false;
        parts[i] = path.substr(start, end - start);
        if (parts[i].empty()) return false;
        start = end + 1;
    }
    return path.find(';', parts[0].size() + parts[1].size() + 2) == std::string::npos;
}

OV4GuiSVString* _sv(WizardLayer::Binding const& b) {
    Tarnhollow::NetPath path;
    path.setNode(ControlLayer::_deviceDefinition.address)
        .setVD(b.virtualDevice)
        .addObject(b.object)
        .setSV(b.stateVariable);
    OV4GuiSVString* binding =
        OV4GuiSVString::create(*ControlLayer::getCtrlMgr(), path, static_cast<std::string*>(nullptr),
                               b.meter ? CT_METER_ON_REQUEST : CT_SUBSCRIBE);
    if (b.meter)
        if (ControlSVT<std::string>* sv = binding->getTypedControlSV()) sv->requestMeterValue(true);
    return binding;
}

void fillBrandRows(FilterTable& filter, std::set<std::string, CaseInsensitiveStringComparator> brands) {
    filter.clearItems();
    filter.addItem(kShowAll);
    for (char const* first : {"NRV", "Tavel"}) {
        auto found = brands.find(first);
        if (found == brands.end()) continue;
        filter.addItem(first);
        brands.erase(found);
    }
    for (std::string const& brand : brands) filter.addItem(brand.c_str());
}

std::string selectedFilterRow(FilterTable& filter) {
    TableDataSource& rows = filter.source;
    if (rows.selectedIndex == TableDataSource::NO_INDEX || rows.selectedIndex >= rows.rows.size()) {
        rows.selectDataElement(FilterDefinitionBase(kShowAll), false);
        return kShowAll;
    }
    return rows.getAtSelected<FilterDefinitionBase>().name;
}

}  // namespace WizardPageSupport
