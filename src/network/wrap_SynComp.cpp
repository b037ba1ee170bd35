// What scripts see of the sync component: the messages it sends for the hero.
#include "src/network/NetworkBindings.hpp"
#include "src/network/SynComp.hpp"
#include "src/script/bind/Kit.hpp"

namespace {

void SyncAttack(SynComp& s, std::int32_t skill, std::string target) {
    s.SyncAttack(skill, target);
}

}  // namespace

void RegisterSynComp(lua_State* L) {
    namespace bind = script::bind;
    bind::Class<SynComp, eng::Behaviour>(L, "SynComp")
        .Method<&SynComp::SyncRun>("SyncRun")
        .Method<&SynComp::SyncPosition>("SyncPosition")
        .Method<&SynComp::SyncOrientation>("SyncOrientation")
        .Method<&SyncAttack>("SyncAttack")
        .Method<&SynComp::SyncAttackPos>("SyncAttackPos");
}
