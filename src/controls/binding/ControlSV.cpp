/*
 * Holds the half of an adapter that does not depend on the value type: the path, the aspect and
 * access to the mirror. The typed subclass sets _hasMirror when it subscribes, and the accessors
 * here do nothing or return null before that.
 */
#include "controls/binding/ControlSV.h"

#include "link/ControllerManager.h"

ControlSV::ControlSV(Tarnhollow::SV_ASPECT_TYPE aspect, Tarnhollow::ControllerManager& manager,
                     Tarnhollow::NetPath const& path, CONTROL_TYPE controlType)
    : _controlType(controlType), _manager(manager), _path(path), _aspect(aspect) {}

// ============================================================================================
// Binding
// ============================================================================================

void ControlSV::unsubscribe() {
    // A subscription that failed before reaching a mirror left nothing to remove.
    if (isEmptyPath() || !_hasMirror) return;
    _callback.unsubscribe(_aspect);
}

void ControlSV::init(OV4GuiControl& control) {
    // Attached first because subscribing can deliver the mirror's current value immediately.
    attachGUIControl(control);
    subscribe();
}

void ControlSV::subscribe(Tarnhollow::NetPath const& path) {
    // Must run before the path is replaced: unsubscribe tests the stored path, and an empty new
    // one would make it return early with the old callback still registered.
    unsubscribe();
    _path = path;
    subscribe();
}

// ============================================================================================
// Path and mirror
// ============================================================================================

OV4::KivString ControlSV::getSVPath() const {
    return _path.getPath(Tarnhollow::NetPath::NP_CONSOLE, true);
}

bool ControlSV::isEmptyPath() const {
    return getSVPath() == "\\";
}

OV4::KivString ControlSV::getSVRoot() const {
    const OV4::KivString text = getSVPath();
    const size_t slash = text.rfind('\\');
    if (slash == std::string::npos) return text;
    // For example, "\Unit\Gain" has its last backslash at index 5, so the result is "Gain"; an
    // empty path gives an empty text.
    return text.substr(slash + 1);
}

Tarnhollow::GuiSV* ControlSV::getAtSV() const {
    // The callback holder keeps the mirror alive; callers get a plain pointer and must not delete
    // it.
    return _hasMirror ? _callback.getSV().get() : nullptr;
}

void ControlSV::getEnums(std::vector<OV4::KivString>& out) const {
    if (Tarnhollow::GuiSV* sv = getAtSV()) sv->getEnums(out);
}

void ControlSV::getAttributeValue() {
    if (Tarnhollow::GuiSV* sv = getAtSV()) sv->getAttribute();
}

// Called from the catch blocks of the noexcept delivery, where an escaping exception would end the
// program.
void ControlSV::trace(std::string const& text) const noexcept {
    try {
        if (_manager.traceCallback) _manager.traceCallback(text);
    } catch (...) {
        // A diagnostic must never become a failure of its own.
    }
}
