#include "OV4Layer.h"

#include "ControlServices.h"

OV4Layer* OV4Layer::create() {
    OV4Layer* layer = new OV4Layer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void OV4Layer::update(float) {}

Tarnhollow::ControllerManager* OV4Layer::getCtrlMgr() {
    return ControlServices::getCtrlMgr();
}
