/*
 * Creates the plain bound layer through the framework's helper and fetches the controller manager
 * from ControlServices.
 */
#include "controls/binding/OV4Layer.h"

#include "controls/binding/ControlServices.h"
#include "framework/model/base/ccCreate.h"

OV4Layer* OV4Layer::create() {
    return fw::ccCreate<OV4Layer>();
}

void OV4Layer::update(float) {}

Tarnhollow::ControllerManager* OV4Layer::getCtrlMgr() {
    return ControlServices::getCtrlMgr();
}
