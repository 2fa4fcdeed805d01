/*
 * Ties a widget to the adapter that feeds it and keeps the registry of bound controls. An adapter
 * can be shared: each control lets go through releaseAdapter, and the one that leaves none
 * attached unsubscribes and deletes it. The enabled flag kept here decides whether ControlSVT
 * delivers values to the control, while enableControl changes only the opacity.
 */
#include "controls/binding/OV4GuiControl.h"

#include <algorithm>
#include <string>

#include "controls/binding/ControlSV.h"
#include "core/OV4Exception.h"
#include "framework/model/nodes/CCNode.h"
#include "framework/model/nodes/CCRGBAProtocol.h"
#include "link/NetPath.h"

std::vector<OV4GuiControl*>& OV4GuiControl::_allGuiControls = *new std::vector<OV4GuiControl*>();

namespace {
const uint8_t kOpacityEnabled = 255;
const uint8_t kOpacityDisabled = 100;
}  // namespace

OV4GuiControl::~OV4GuiControl() {
    suppressResubscribe();
    releaseAdapter();
}

void OV4GuiControl::releaseAdapter() noexcept {
    if (!_adapter) return;
    ControlSV* adapter = _adapter;
    // Cleared before detaching, so a second call returns at once, as when this class's destructor
    // runs after the one of OV4GuiControlT.
    _adapter = nullptr;
    // The result is the number of controls still attached: with two attached, the first to leave
    // gets 1 and the subscription stays for the other.
    if (adapter->detachGUIControl(*this) > 0) return;
    try {
        adapter->unsubscribe();
    } catch (std::exception const& e) {
        // The unit keeps sending for a path nobody watches; the connection drops those lines.
        adapter->trace(std::string("OV4GuiControl unsubscribing failed: ") + e.what());
    } catch (...) {
        adapter->trace("OV4GuiControl unsubscribing failed");
    }
    delete adapter;
}

// ============================================================================================
// Adapter
// ============================================================================================

ControlSV* OV4GuiControl::getControlSVParent() {
    return _adapter;
}

void OV4GuiControl::initWithControlSV(ControlSV& sv) {
    // Storing the same adapter again must not release it: if this were its only control, it would
    // be deleted and the dead pointer stored.
    if (_adapter == &sv) return;
    releaseAdapter();
    _adapter = &sv;
}

OV4GuiControl* OV4GuiControl::getControl() {
    return this;
}

ControlSV* OV4GuiControl::getControlSV() {
    OV4GuiControl* control = getControl();
    return control ? control->getControlSVParent() : nullptr;
}

// ============================================================================================
// What the widget shows
// ============================================================================================

void OV4GuiControl::enableControl(bool enabled) {
    if (auto* rgba = dynamic_cast<fw::CCRGBAProtocol*>(this))
        rgba->setOpacity(enabled ? kOpacityEnabled : kOpacityDisabled);
}

void OV4GuiControl::onSVChangeEnabled(bool enabled) {
    _enabled = enabled;
    enableControl(enabled);
}

void OV4GuiControl::onSVChangeExists(bool exists) {
    _enabled = exists;
    enableControl(exists);
}

// ============================================================================================
// Binding
// ============================================================================================

void OV4GuiControl::enable(bool resubscribe) {
    // Set even when unbound or not resubscribing, so that an adapter still subscribed can deliver
    // its next value here.
    _enabled = true;
    enableControl(true);
    if (!_adapter || !resubscribe) return;
    // Goes through the virtual getControl, so a subclass can supply the path of another control's
    // adapter; when that yields null, this control's own adapter gives the path.
    ControlSV* own = getControlSV();
    // A copy: subscribing replaces the adapter's path with the one given.
    const Tarnhollow::NetPath path = own ? own->getNetPath() : _adapter->getNetPath();
    _adapter->subscribe(path);
}

void OV4GuiControl::disable(bool unsubscribe) {
    enableControl(false);
    // This acts on the adapter as a whole, so other controls attached to it stop receiving changes
    // too.
    if (_adapter && unsubscribe) _adapter->unsubscribe();
    _enabled = false;
}

void OV4GuiControl::subscribe(Tarnhollow::NetPath const& path) {
    if (!_adapter) throw OV4::OV4Exception("Expected parent while subscribing OV4GuiControl");
    _adapter->subscribe(path);
}

// Searching first keeps one entry per control, which suppressResubscribe relies on: it erases a
// single match, and a second entry would dangle after destruction.
void OV4GuiControl::registerControl() {
    if (std::find(_allGuiControls.begin(), _allGuiControls.end(), this) == _allGuiControls.end())
        _allGuiControls.push_back(this);
}

void OV4GuiControl::suppressResubscribe() {
    auto it = std::find(_allGuiControls.begin(), _allGuiControls.end(), this);
    if (it != _allGuiControls.end()) _allGuiControls.erase(it);
}

void OV4GuiControl::getSVEnums(std::vector<OV4::KivString>& out) {
    if (_adapter) _adapter->getEnums(out);
}

// ============================================================================================
// Queries
// ============================================================================================

fw::CCNode* OV4GuiControl::getAsCCNode() {
    fw::CCNode* node = dynamic_cast<fw::CCNode*>(this);
    if (!node) throw OV4::OV4Exception("Couldn't cast OV4GuiControl to CCNode");
    return node;
}
