// SVHelper: writes (or reads) one state variable of the connected unit once, by text, without a
// widget.
//
// A key of three ";"-separated parts (virtual device, object, state variable, as in
// "Node;Wizard;WizardEvent") names the state variable on the unit in
// ControlServices::_deviceDefinition. An action binds a temporary text binding, writes the value
// unless the unit already holds it, waits until the unit reports exactly that text, calls done, and
// is freed by the next cleanup(); at most one action per key is pending. All state is static.
// GUI thread only: starts come from screens, values from the manager's processing, cleanup() from
// the main scene's update right after it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class OV4GuiControl;   // the binding a value arrives on
class OV4GuiSVString;  // the temporary binding of an action

class SVHelper {
public:
    /// Called once on completion with the key and the value.
    using Done = std::function<void(std::string const&, std::string const&)>;

    /// One pending action.
    struct ActionData {
        std::string key;
        std::string value;  ///< the text to write; empty for a read
        Done done;          ///< may be empty
        bool write;         ///< setSV (true) or getSVValue (false)
        std::unique_ptr<OV4GuiSVString> binding;
        bool setSent = false;  ///< a write was sent for this action
        ~ActionData();
    };

    // --- Actions ---
    /// Ends the pending action of `key`, then starts writing `value`: completes (done with the key
    /// and the value) when the unit reports exactly that text, at once when the mirror already holds
    /// it. One set is sent per action; a unit that reports the value in another form keeps the
    /// action waiting until a newer action of the key replaces it. A key without three non-empty
    /// parts does nothing. Failures of the binding pass to the caller.
    static void setSV(std::string const& key, std::string const& value, Done done);
    /// The same as a read: done receives the first text reported.
    static void getSVValue(std::string const& key, Done done);
    /// Ends the pending action of `key` without completion; nothing when there is none.
    static void disable(std::string const& key);
    /// Ends every pending action without completion.
    static void disableAll();
    /// Frees every ended action, last first (its binding unsubscribes). Called once per frame after
    /// the manager's processing; does nothing when called from inside an action's callback.
    static void cleanup();

    // --- Inspection ---
    static bool isPending(std::string const& key) { return _actions.count(key) != 0; }
    /// Ended actions waiting for cleanup().
    static size_t disabledCount() { return _disabled.size(); }

    /// The change function of every action's binding, with the reported text and the binding.
    static void _callback(std::string value, OV4GuiControl* binding);

private:
    static void start(std::string const& key, std::string const& value, Done done, bool write);

    static std::map<std::string, std::unique_ptr<ActionData>> _actions;  ///< pending, by key
    static std::vector<std::unique_ptr<ActionData>> _disabled;           ///< ended, to be freed
    static int _busy;  ///< depth of starts and callbacks under way
};
