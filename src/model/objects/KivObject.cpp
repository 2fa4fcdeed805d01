#include "KivObject.h"

#include "GlobalAddress.h"

namespace OV4 {

KivObject::KivObject(unsigned short classId) : _classId(classId) {}

KivObject::~KivObject() = default;

// --- Owner operations of state variables ---

LocalObjectAddress KivObject::getLocalAddress() {
    return LocalObjectAddress(0, _objectId);
}

bool KivObject::checkSVPermissions(GlobalAddress const& requester, unsigned short, unsigned int) const {
    return requester.getSession().getUserId() == 1;
}

bool KivObject::isValidationEnabled() {
    return false;
}

void KivObject::validateSVChange(SVBase&, KivValue&, GlobalAddress const&) {}

void KivObject::onSVChange(SVBase&, bool, GlobalAddress const&) {}

void KivObject::onSVRead(unsigned short, SVBase const&) {}

void KivObject::onSvAttributeChange(SVBase&, unsigned short, GlobalAddress const&) {}

void KivObject::overrideSvFlags(SVBase const&, unsigned int&) {}

void KivObject::startSensorRead(SVBase&) {}

}  // namespace OV4
