/*
 * Connects the shell's screen numbers, hooks and service slots to concrete classes at start-up.
 * Screens are registered as functions, so no layer is built until its number is asked for. The
 * firmware update gets its store address, port, unit source, reboot sender and optional delay
 * before it is published as the firmware service, so whoever reaches it through that service finds
 * it configured.
 */
#include "app/AppServices.h"

#include <cstdlib>

#include "controls/binding/ControlServices.h"
#include "controls/table/DeviceDefinition.h"
#include "datafiles/FTPFileManager.h"
#include "formats/presets/FileSystem.h"
#include "framework/model/resources/CCFileUtils.h"
#include "graphs/GraphRegistration.h"
#include "presets/FirmwareUpdate.h"
#include "presets/PresetLayer.h"
#include "presets/UtilitiesLayer.h"
#include "screens/CompressorLayer.h"
#include "screens/CrossoverLayer.h"
#include "screens/DelayLayer.h"
#include "screens/GEQLayer.h"
#include "screens/HelpLayer.h"
#include "screens/InputOutputMeterLayer.h"
#include "screens/LimiterLayer.h"
#include "screens/PEQLayer.h"
#include "screens/RTALayer.h"
#include "screens/SignalGeneratorLayer.h"
#include "screens/SubHarmonicSynthLayer.h"
#include "screens/ZRNLayer.h"
#include "shell/ControlLayer.h"
#include "shell/FileManagerService.h"
#include "shell/FirmwareService.h"
#include "shell/HomeLayer.h"
#include "shell/ScreenTable.h"
#include "shell/StartLayer.h"
#include "shell/discovery/DiscoLayer.h"
#include "wizard/WizardLayer.h"
#include "wizard/WizardWidgets.h"

void AppServices::install() {
    // The numbers are the keys by which screens are requested; the order of these calls carries no
    // meaning. Two layers serve two numbers each: PEQLayer 8 and 17, DelayLayer 15 and 19. Their
    // creators pass no number on, so create() alone does not tell such a layer which of the two it
    // is.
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
    // Passed as a function pointer, so the shell can trigger the rebuild without naming HomeLayer.
    ScreenTable::setOnOffRebuild(&HomeLayer::rebuildOnOff);
    ScreenTable::setCreator(5, [] { return UtilitiesLayer::create(); });
    ScreenTable::setCreator(6, [] { return PresetLayer::create(); });
    ScreenTable::setPresetReset(&PresetLayer::reset);
    FileSystem::setWritablePath(fw::CCFileUtils::sharedFileUtils()->getWritablePath());
    GraphRegistration::registerGraphs();
    WizardWidgets::registerFactories();

    FileManagerService::setInstance(FTPFileManager::getInstance());

    FirmwareUpdate* firmware = FirmwareUpdate::getInstance();
    // The store address and the port are handed over here and not again by this class, so options
    // that change them have to be applied before install().
    firmware->setStoreUrl(FTPFileManager::getStoreUrl());
    firmware->setFtpPort(ControlServices::unitFtpPort);
    // A function rather than a value: the connected unit is looked up when the update asks, not
    // now, before the application runs.
    firmware->setUnitSource([] {
        DeviceDefinition const& unit = ControlLayer::_deviceDefinition;
        return FirmwareUpdate::Unit{unit.address, unit.version};
    });
    firmware->setRebootSender(&AppServices::sendReboot);
    // Tests hold the pause before the reboot as long as they need (seconds, 0 up to an hour).
    if (const char* delay = std::getenv("RZ4_RESTART_DELAY")) {
        char* end = nullptr;
        const double seconds = std::strtod(delay, &end);
        // The whole text must be a number: "abc" fails the first test and "5s" the second. NaN
        // fails the comparisons and infinity the upper bound. A refused value is ignored and the
        // delay stays as it was.
        if (end != delay && *end == '\0' && seconds >= 0 && seconds <= 3600)
            firmware->setRestartDelay(seconds);
    }
    FirmwareService::setInstance(firmware);
    watchReboots();
}
