#include "AppServices.h"

#include <mutex>

#include "CCFileUtils.h"
#include "CompressorLayer.h"
#include "ControlLayer.h"
#include "ControlServices.h"
#include "ControllerManager.h"
#include "CrossoverLayer.h"
#include "DelayLayer.h"
#include "DeviceDefinition.h"
#include "DiscoLayer.h"
#include "FTPFileManager.h"
#include "FileManagerService.h"
#include "FileSystem.h"
#include "FirmwareUpdate.h"
#include "GEQLayer.h"
#include "GraphRegistration.h"
#include "GuiSV.h"
#include "HelpLayer.h"
#include "HomeLayer.h"
#include "InputOutputMeterLayer.h"
#include "KivValue.h"
#include "LimiterLayer.h"
#include "NetPath.h"
#include "PEQLayer.h"
#include "PresetLayer.h"
#include "RTALayer.h"
#include "ScreenTable.h"
#include "SignalGeneratorLayer.h"
#include "StartLayer.h"
#include "UtilitiesLayer.h"
#include "SubHarmonicSynthLayer.h"
#include "WizardLayer.h"
#include "WizardWidgets.h"
#include "ZRNLayer.h"

void AppServices::install() {
    ScreenTable::setCreator(1, [] { return StartLayer::create(); });
    ScreenTable::setCreator(2, [] { return DiscoLayer::create(); });
    ScreenTable::setCreator(3, [] { return HomeLayer::create(); });
    ScreenTable::setCreator(4, [] { return HelpLayer::create(); });
    ScreenTable::setCreator(7, [] { return InputOutputMeterLayer::create(); });
    ScreenTable::setCreator(8, [] { return PEQLayer::create(); });
    ScreenTable::setCreator(9, [] { return GEQLayer::create(); });
    ScreenTable::setCreator(12, [] { return SignalGeneratorLayer::create(); });
    ScreenTable::setCreator(13, [] { return SubHarmonicSynthLayer::create(); });
    ScreenTable::setCreator(14, [] { return CompressorLayer::create(); });
    ScreenTable::setCreator(18, [] { return LimiterLayer::create(); });
    ScreenTable::setCreator(16, [] { return CrossoverLayer::create(); });
    ScreenTable::setCreator(20, [] { return WizardLayer::create(); });
    ScreenTable::setCreator(10, [] { return ZRNLayer::create(); });
    ScreenTable::setCreator(11, [] { return RTALayer::create(); });
    ScreenTable::setCreator(15, [] { return DelayLayer::create(); });
    ScreenTable::setCreator(17, [] { return PEQLayer::create(); });
    ScreenTable::setCreator(19, [] { return DelayLayer::create(); });
    ScreenTable::setOnOffRebuild(&HomeLayer::rebuildOnOff);
    ScreenTable::setCreator(5, [] { return UtilitiesLayer::create(); });
    ScreenTable::setCreator(6, [] { return PresetLayer::create(); });
    ScreenTable::setPresetReset(&PresetLayer::reset);
    FileSystem::setWritablePath(fw::CCFileUtils::sharedFileUtils()->getWritablePath());
    GraphRegistration::registerGraphs();
    WizardWidgets::registerFactories();

    FileManagerService::setInstance(FTPFileManager::getInstance());

    FirmwareUpdate* firmware = FirmwareUpdate::getInstance();
    firmware->setStoreUrl(FTPFileManager::getStoreUrl());
    firmware->setFtpPort(ControlServices::unitFtpPort);
    firmware->setUnitSource([] {
        DeviceDefinition const& unit = ControlLayer::_deviceDefinition;
        return FirmwareUpdate::Unit{unit.address, unit.version};
    });
    firmware->setRebootSender(&AppServices::sendReboot);
    FirmwareService::setInstance(firmware);
}

void AppServices::sendReboot(std::string const& address) {
    Tarnhollow::ControllerManager& manager = *ControlLayer::getCtrlMgr();
    Tarnhollow::NetPath path;
    path.setNode(address);
    path.setVD("Node");
    path.setSV("Reboot");
    std::lock_guard<std::recursive_mutex> lock(manager.getMutex());
    std::shared_ptr<Tarnhollow::GuiSV> reboot = manager.getSV(path, 0, Tarnhollow::GuiSV::kKeepRawDataType);
    reboot->setValue(Tarnhollow::SV_ASPECT_STRING, OV4::KivValue(OV4::KivString("Yes")));
}
