// ControlSV: the adapter between bound controls and the mirror of one state variable.
//
// Holds one path, one aspect (text, value in units, percent or attribute) and one control type,
// gets the shared mirror for the path from the controller manager, registers one change callback
// on it, and turns the mirror's changes into calls on its attached controls; the other way it
// forwards their writes and requests. Made by a bound control (OV4GuiControlT::createSV) or a
// binding, which owns and deletes it. ControlSVT<T> adds the typed half. GUI thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/values/KivString.h"
#include "link/GuiSV.h"
#include "link/GuiSVCallback.h"
#include "link/NetPath.h"
#include "link/SVAspectType.h"

class OV4GuiControl;  // a control attached to the adapter

namespace Tarnhollow {
class ControllerManager;  // source of the mirrors
}

class ControlSV {
public:
    virtual ~ControlSV() = default;
    ControlSV(ControlSV const&) = delete;
    ControlSV& operator=(ControlSV const&) = delete;

    // --- Binding ---
    /// Delivers the mirror's value of the adapter's aspect to the attached controls.
    virtual void onSVChange(Tarnhollow::GuiSV const& sv) = 0;
    /// Binds to the stored path (see ControlSVT::subscribe).
    virtual void subscribe() = 0;
    /// Removes the change callback for the adapter's aspect; nothing for an empty path or an adapter
    /// that never reached a mirror. The adapter can subscribe again later.
    virtual void unsubscribe();
    /// Attaches a control of the adapter's value type and stores the adapter in it.
    virtual void attachGUIControl(OV4GuiControl& control) = 0;
    /// attachGUIControl, then subscribe().
    virtual void init(OV4GuiControl& control);
    /// Detaches a control; returns how many stay attached (the last one deletes the adapter).
    virtual size_t detachGUIControl(OV4GuiControl& control) = 0;
    /// Rebinds: unsubscribe(), take a copy of `path`, subscribe().
    void subscribe(Tarnhollow::NetPath const& path);

    // --- Path and mirror ---
    /// The path's text with protocol 0 and the node; a single backslash for an empty path.
    OV4::KivString getSVPath() const;
    /// The part of getSVPath after its last backslash: the state variable's name.
    OV4::KivString getSVRoot() const;
    Tarnhollow::NetPath const& getNetPath() const { return _path; }
    /// The mirror; null until a subscription reached one.
    Tarnhollow::GuiSV* getAtSV() const;
    /// The mirror's list of choices; `out` is left alone when there is none.
    void getEnums(std::vector<OV4::KivString>& out) const;
    /// Asks the mirror to fetch the attribute the path names.
    void getAttributeValue();
    Tarnhollow::SV_ASPECT_TYPE getAspect() const { return _aspect; }
    Tarnhollow::ControllerManager& getManager() const { return _manager; }

    /// Sends a diagnostic text to the manager's trace callback; never throws.
    void trace(std::string const& text) const noexcept;

protected:
    ControlSV(Tarnhollow::SV_ASPECT_TYPE aspect, Tarnhollow::ControllerManager& manager,
              Tarnhollow::NetPath const& path, CONTROL_TYPE controlType);

    /// True when the path has no elements (its text is a single backslash).
    bool isEmptyPath() const;

    CONTROL_TYPE _controlType;
    /// Owns the change function and the shared mirror; mutable because the mirror accessor is not
    /// const.
    mutable Tarnhollow::GuiSVCallback _callback;
    Tarnhollow::ControllerManager& _manager;
    Tarnhollow::NetPath _path;
    Tarnhollow::SV_ASPECT_TYPE _aspect;
    bool _hasMirror = false;  ///< the callback holder was given a mirror
};
