/*
 * Gives the layer an update that does nothing and fetches the controller manager from
 * ControlServices on each call.
 */
#include "OV4Layer.h"

#include "ControlServices.h"
#include "ccCreate.h"

OV4Layer* OV4Layer::create() {
    return fw::ccCreate<OV4Layer>();
}

void OV4Layer::update(float) {}

Tarnhollow::ControllerManager* OV4Layer::getCtrlMgr() {
    return ControlServices::getCtrlMgr();
}
