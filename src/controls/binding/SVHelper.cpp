#include "controls/binding/SVHelper.h"

#include "controls/binding/ControlSVString.h"
#include "controls/binding/ControlServices.h"
#include "controls/binding/OV4GuiSVString.h"
#include "link/NetPath.h"

std::map<std::string, std::unique_ptr<SVHelper::ActionData>> SVHelper::_actions;
std::vector<std::unique_ptr<SVHelper::ActionData>> SVHelper::_disabled;
int SVHelper::_busy = 0;

namespace {

/// Counts a start or a callback under way, so that cleanup() cannot free the binding in use.
struct Busy {
    int& depth;
    explicit Busy(int& d) : depth(d) { ++depth; }
    ~Busy() { --depth; }
};

/// The non-empty ";"-separated parts of `key`, at most `count` of them.
std::vector<std::string> splitKey(std::string const& key, size_t count) {
    std::vector<std::string> parts;
    size_t begin = 0;
    while (parts.size() < count && begin <= key.size()) {
        size_t end = key.find(';', begin);
        if (end == std::string::npos) end = key.size();
        if (end > begin) parts.push_back(key.substr(begin, end - begin));
        begin = end + 1;
    }
    return parts;
}

}  // namespace

SVHelper::ActionData::~ActionData() = default;

// ============================================================================================
// Actions
// ============================================================================================

void SVHelper::setSV(std::string const& key, std::string const& value, Done done) {
    start(key, value, std::move(done), true);
}

void SVHelper::getSVValue(std::string const& key, Done done) {
    start(key, std::string(), std::move(done), false);
}

void SVHelper::start(std::string const& key, std::string const& value, Done done, bool write) {
    Busy busy(_busy);
    disable(key);
    const std::vector<std::string> parts = splitKey(key, 3);
    if (parts.size() < 3) return;

    auto action = std::make_unique<ActionData>();
    action->key = key;
    action->value = value;
    action->done = std::move(done);
    action->write = write;
    action->binding = std::make_unique<OV4GuiSVString>();
    // Kept for the request below: the action may complete, and leave _actions, while it binds.
    OV4GuiSVString* binding = action->binding.get();
    _actions[key] = std::move(action);

    Tarnhollow::NetPath path(Tarnhollow::NetPath::NP_CONSOLE);
    path.setNode(ControlServices::_deviceDefinition.address);
    path.setVD(parts[0]);
    path.addObject(parts[1]);
    path.setSV(parts[2]);
    try {
        binding->init2(*ControlServices::getCtrlMgr(), path, &SVHelper::_callback, CT_SUBSCRIBE);
        if (ControlSVT<std::string>* adapter = binding->getTypedControlSV()) adapter->requestValue(true);
    } catch (...) {
        // An action whose binding failed could never complete; it goes with the next cleanup.
        if (isPending(key) && _actions[key]->binding.get() == binding) disable(key);
        throw;
    }
}

void SVHelper::_callback(std::string value, OV4GuiControl* binding) {
    Busy busy(_busy);
    ActionData* action = nullptr;
    for (auto& entry : _actions) {
        if (entry.second->binding.get() == binding) {
            action = entry.second.get();
            break;
        }
    }
    if (!action) return;

    if (action->write && value != action->value) {
        // Write once: a unit that formats the text its own way ("1" reported as "1.00") would
        // otherwise be written to and read from for ever.
        if (action->setSent) return;
        action->setSent = true;
        action->binding->setValue(action->value);
        if (ControlSVT<std::string>* adapter = action->binding->getTypedControlSV())
            adapter->requestValue(true);
        return;
    }

    // Ended before done runs, so a done that starts the next action of this key starts it afresh.
    const std::string key = action->key;
    const std::string reported = action->write ? action->value : value;
    const Done done = action->done;
    disable(key);
    if (done) done(key, reported);
}

void SVHelper::disable(std::string const& key) {
    auto it = _actions.find(key);
    if (it == _actions.end()) return;
    _disabled.push_back(std::move(it->second));
    _actions.erase(it);
}

void SVHelper::disableAll() {
    for (auto& entry : _actions) _disabled.push_back(std::move(entry.second));
    _actions.clear();
}

void SVHelper::cleanup() {
    if (_busy > 0) return;
    while (!_disabled.empty()) {
        // Taken out first: freeing a binding may reach code that looks at the list.
        std::unique_ptr<ActionData> action = std::move(_disabled.back());
        _disabled.pop_back();
        action.reset();
    }
}
