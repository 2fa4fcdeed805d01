// TextBoxEvents: a text box's handlers, one list per event flag (the seven lowest bits), in the
// style of the framework's controls: each handler is a target object and a member function taking
// the sender and the flag. Targets are not retained: a target removes its handlers before it goes,
// and a handler removed while an event is being sent (by an earlier handler of that event, which
// may then free its target) is never called. Held by value by each RZ4TextBox; GUI thread only as
// its box.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "framework/model/base/CCObject.h"

class TextBoxEvents {
public:
    /// The flag bits that exist.
    static constexpr unsigned int kFlagCount = 7;

    /// Adds the handler once per flag bit set; the same handler twice is called twice.
    void add(fw::CCObject* target, fw::SEL_CCControlHandler action, unsigned int flags);
    /// Per flag bit set: with neither target nor action, empties that list; else removes every
    /// handler matching the target (when given) and the action (when given).
    void remove(fw::CCObject* target, fw::SEL_CCControlHandler action, unsigned int flags);
    /// Calls the handlers of each flag set, lowest flag first, in registration order, with `sender`.
    /// A handler may add or remove handlers: the event goes to the handlers of the list as it was
    /// that are still registered when their turn comes (one added meanwhile hears the next event).
    void send(fw::CCObject* sender, unsigned int flags) const;

private:
    struct Handler {
        fw::CCObject* target;
        fw::SEL_CCControlHandler action;
        /// Cleared when the handler is removed; an event under way holds the handler to look.
        bool registered = true;
    };
    std::map<unsigned int, std::vector<std::shared_ptr<Handler>>> m_handlers;  // by flag bit
};
