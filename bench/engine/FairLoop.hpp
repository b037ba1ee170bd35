#pragma once
// The baseline of the frame step: objects behind base-class pointers whose Update the compiler
// cannot see (the types live in another file), each behind an enabled check.
#include <memory>
#include <vector>

namespace bench {

struct Updatable {
    virtual ~Updatable() = default;
    virtual void Update() = 0;
    bool enabled = true;
};

/// `count` objects of a few types, made one by one as a game makes them.
std::vector<std::unique_ptr<Updatable>> MakeUpdatables(int count);

}  // namespace bench
