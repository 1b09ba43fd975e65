#pragma once

#include <functional>
#include <type_traits>
#include <vector>

namespace orvex {

// Listeners kept in the order they were added. Removing one while the list is being walked
// (a listener that removes itself) is safe: it is only marked and swept afterwards.
template <class Signature>
class HandlerList {
public:
    using Handler = std::function<Signature>;

    int add(Handler handler) {
        entries_.push_back({++lastId_, std::move(handler), false});
        return lastId_;
    }

    void remove(int id) {
        for (auto& entry : entries_) {
            if (entry.id == id) entry.removed = true;
        }
        sweep();
    }

    void clear() {
        for (auto& entry : entries_) entry.removed = true;
        sweep();
    }

    bool empty() const {
        for (const auto& entry : entries_) {
            if (!entry.removed) return false;
        }
        return true;
    }

    // Calls each live handler, oldest first (or newest first), until one returns true.
    template <class... Args>
    bool callUntilHandled(bool newestFirst, Args&&... args) {
        ++walking_;
        bool handled = false;
        const std::size_t count = entries_.size();
        for (std::size_t n = 0; n < count && !handled; ++n) {
            const std::size_t i = newestFirst ? count - 1 - n : n;
            if (entries_[i].removed) continue;
            Handler handler = entries_[i].handler;  // survives its own removal
            handled = handler(args...);
        }
        --walking_;
        sweep();
        return handled;
    }

    // Calls every live handler, oldest first; true when any returned true.
    template <class... Args>
    bool callAll(Args&&... args) {
        ++walking_;
        bool handled = false;
        const std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (entries_[i].removed) continue;
            Handler handler = entries_[i].handler;
            if constexpr (std::is_same_v<typename Handler::result_type, bool>) {
                handled = handler(args...) || handled;
            } else {
                handler(args...);
            }
        }
        --walking_;
        sweep();
        return handled;
    }

private:
    struct Entry {
        int id;
        Handler handler;
        bool removed;
    };

    void sweep() {
        if (walking_ > 0) return;
        std::erase_if(entries_, [](const Entry& entry) { return entry.removed; });
    }

    std::vector<Entry> entries_;
    int lastId_ = 0;
    int walking_ = 0;
};

}  // namespace orvex
