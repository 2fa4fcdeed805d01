#include "controls/widgets/TextBoxEvents.h"

#include <algorithm>

using namespace fw;

void TextBoxEvents::add(CCObject* target, SEL_CCControlHandler action, unsigned int flags) {
    for (unsigned int bit = 0; bit < kFlagCount; ++bit) {
        const unsigned int flag = 1u << bit;
        if (flags & flag) m_handlers[flag].push_back(Handler{target, action});
    }
}

void TextBoxEvents::remove(CCObject* target, SEL_CCControlHandler action, unsigned int flags) {
    for (unsigned int bit = 0; bit < kFlagCount; ++bit) {
        const unsigned int flag = 1u << bit;
        if (!(flags & flag)) continue;
        auto found = m_handlers.find(flag);
        if (found == m_handlers.end()) continue;
        std::vector<Handler>& list = found->second;
        if (!target && !action) {
            list.clear();
            continue;
        }
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](Handler const& h) {
                                      return (!target || h.target == target) &&
                                             (!action || h.action == action);
                                  }),
                   list.end());
    }
}

void TextBoxEvents::send(CCObject* sender, unsigned int flags) const {
    for (unsigned int bit = 0; bit < kFlagCount; ++bit) {
        const unsigned int flag = 1u << bit;
        if (!(flags & flag)) continue;
        auto found = m_handlers.find(flag);
        if (found == m_handlers.end()) continue;
        const std::vector<Handler> list = found->second;
        for (Handler const& h : list)
            if (h.target && h.action) (h.target->*h.action)(sender, flag);
    }
}
