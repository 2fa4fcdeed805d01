/*
 * Splits a flag mask into single bits and keeps one list of shared handler records per bit, so
 * adding with mask 5 files one record under 1 and another under 4. Removal marks records as well
 * as erasing them, which is how a send already walking its own copy learns of it.
 */
#include "controls/widgets/TextBoxEvents.h"

#include <algorithm>

using namespace fw;

void TextBoxEvents::add(CCObject* target, SEL_CCControlHandler action, unsigned int flags) {
    for (unsigned int bit = 0; bit < kFlagCount; ++bit) {
        const unsigned int flag = 1u << bit;
        // A separate record per bit lets a removal for one flag leave the others registered.
        if (flags & flag) m_handlers[flag].push_back(std::make_shared<Handler>(Handler{target, action}));
    }
}

void TextBoxEvents::remove(CCObject* target, SEL_CCControlHandler action, unsigned int flags) {
    for (unsigned int bit = 0; bit < kFlagCount; ++bit) {
        const unsigned int flag = 1u << bit;
        if (!(flags & flag)) continue;
        auto found = m_handlers.find(flag);
        if (found == m_handlers.end()) continue;
        std::vector<std::shared_ptr<Handler>>& list = found->second;
        // Partitioning keeps the removed pointers intact at the tail, where std::remove_if could
        // leave them null; being stable, it preserves the calling order of the rest.
        const auto gone = std::stable_partition(list.begin(), list.end(), [&](auto const& h) {
            return (target || action) &&
                   !((!target || h->target == target) && (!action || h->action == action));
        });
        // An event under way may still hold these: it must not call a target that may be gone.
        for (auto h = gone; h != list.end(); ++h) (*h)->registered = false;
        list.erase(gone, list.end());
    }
}

void TextBoxEvents::send(CCObject* sender, unsigned int flags) const {
    for (unsigned int bit = 0; bit < kFlagCount; ++bit) {
        const unsigned int flag = 1u << bit;
        if (!(flags & flag)) continue;
        auto found = m_handlers.find(flag);
        if (found == m_handlers.end()) continue;
        // A copy: a handler may change the list while it is walked.
        const std::vector<std::shared_ptr<Handler>> list = found->second;
        for (auto const& h : list)
            if (h->registered && h->target && h->action) (h->target->*h->action)(sender, flag);
    }
}
