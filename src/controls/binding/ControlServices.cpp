#include "controls/binding/ControlServices.h"

#include "link/ControllerManager.h"

DeviceDefinition ControlServices::_deviceDefinition;
unsigned int ControlServices::unitFtpPort = 21;

Tarnhollow::ControllerManager* ControlServices::getCtrlMgr() {
    // Never destroyed: connection threads may still report to it while the program ends.
    static Tarnhollow::ControllerManager* const manager = new Tarnhollow::ControllerManager(nullptr);
    return manager;
}
