// Must not compile: a plain object handed to scripts by pointer, with nothing keeping it alive.
// The test that builds this file expects the binding kit's refusal.
#include "src/script/bind/Kit.hpp"

namespace {

struct Part {
    int value = 0;
};
struct Owner {
    Part part;
};

Part* PartOf(Owner& o) {
    return &o.part;  // freed with its owner, while a script may still hold it
}

}  // namespace

void RegisterUnownedPush(lua_State* L) {
    script::bind::Class<Part>(L, "Part").Field<&Part::value>("value");
    script::bind::Class<Owner>(L, "Owner").Constructor<>().Method<&PartOf>("Part");
}
