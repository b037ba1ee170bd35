/*
 * Builds the baseline's objects by cycling through three file-local types with empty updates, so
 * neighbours in the vector differ in type. A count of 10 gives four A, three B and three C, all
 * owned by the returned vector.
 */
#include "FairLoop.hpp"

namespace bench {
namespace {
struct A : Updatable {
    void Update() override {}
};
struct B : Updatable {
    void Update() override {}
};
struct C : Updatable {
    void Update() override {}
};
}  // namespace

std::vector<std::unique_ptr<Updatable>> MakeUpdatables(int count) {
    std::vector<std::unique_ptr<Updatable>> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        switch (i % 3) {
            case 0:
                items.push_back(std::make_unique<A>());
                break;
            case 1:
                items.push_back(std::make_unique<B>());
                break;
            default:
                items.push_back(std::make_unique<C>());
                break;
        }
    }
    return items;
}

}  // namespace bench
