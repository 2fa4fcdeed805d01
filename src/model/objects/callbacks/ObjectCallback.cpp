/*
 * Supplies the neutral behaviour of a callback, so a derived class overrides only the hooks it
 * needs: changes are ignored, values pass validation unaltered and nothing is locked.
 */
#include "model/objects/callbacks/ObjectCallback.h"

#include "model/objects/KivObject.h"

namespace OV4 {

// The derived part is already gone here, so virtual calls such as getType and getSVId answer with
// this class's 0, whatever the callback answered before.
ObjectCallback::~ObjectCallback() {
    if (_registeredObject) _registeredObject->removeCallback(this);
}

void ObjectCallback::onSvChange(KivObject&, SVBase&, bool, GlobalAddress const&) {}

void ObjectCallback::onSvValidate(KivObject&, SVBase&, KivValue&, GlobalAddress const&) {}

void ObjectCallback::onSvAttributeChange(KivObject&, SVBase&, unsigned short, GlobalAddress const&) {}

void ObjectCallback::onAttributeChange(KivObject&, AttributeBase&, GlobalAddress const&) {}

void ObjectCallback::onPortChange(KivObject&, KivObjectPort&, GlobalAddress const&) {}

void ObjectCallback::startSensorRead(KivObject&, SVBase&) {}

bool ObjectCallback::isLocked(KivObject&, SVBase&, GlobalAddress const&) {
    return false;
}

ObjectCallbackOwner* ObjectCallback::getOwner() {
    return nullptr;
}

KivString ObjectCallback::toString() {
    return "Callback";
}

unsigned int ObjectCallback::getType() const {
    return 0;
}

unsigned short ObjectCallback::getSVId() const {
    return 0;
}

}  // namespace OV4
