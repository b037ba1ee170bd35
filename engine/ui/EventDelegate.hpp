#pragma once
// The notifications a control runs on one of its events (a change, a click, a finish). One-shot
// entries are dropped after their first run. A list copies by value (a copied control gets its
// own list); a Handle shares the list, so a script holding one adds to the control's own.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

struct EventDelegate {
    std::function<void()> callback;
    bool oneShot = false;
    void Execute() const {
        if (callback) callback();
    }
};

class EventDelegateList {
  public:
    EventDelegateList() : items_(std::make_shared<std::vector<EventDelegate>>()) {}
    EventDelegateList(const EventDelegateList& other)
        : items_(std::make_shared<std::vector<EventDelegate>>(*other.items_)) {}
    EventDelegateList& operator=(const EventDelegateList& other) {
        if (this != &other) *items_ = *other.items_;
        return *this;
    }

    void Add(std::function<void()> callback, bool oneShot = false) {
        items_->push_back({std::move(callback), oneShot});
    }
    void push_back(std::function<void()> callback) { Add(std::move(callback)); }
    /// Replaces every entry with this one.
    void Set(std::function<void()> callback) { *items_ = {{std::move(callback), false}}; }
    void Clear() { items_->clear(); }
    std::size_t size() const { return items_->size(); }
    bool empty() const { return items_->empty(); }
    std::vector<EventDelegate>& items() { return *items_; }
    /// Runs every entry in order; entries added or removed meanwhile wait for the next run.
    void Execute() { Run(*items_); }
    static void Run(std::vector<EventDelegate>& items) {
        const auto run = items;
        std::erase_if(items, [](const EventDelegate& d) { return d.oneShot; });
        for (const EventDelegate& d : run) d.Execute();
    }

    /// A shared view of a list for scripts.
    class Handle {
      public:
        explicit Handle(const EventDelegateList& list) : items_(list.items_) {}
        std::vector<EventDelegate>& items() const { return *items_; }
        void Execute() const { Run(*items_); }

      private:
        std::shared_ptr<std::vector<EventDelegate>> items_;
    };

  private:
    std::shared_ptr<std::vector<EventDelegate>> items_;
};

}  // namespace eng
