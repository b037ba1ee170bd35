/*
 * Turns calls about the hero into AI protobuf messages and hands them to the game connection. Each
 * Sync method fills one message, adding the yaw or the script's scene id where the message needs
 * it, and passes it to Post, which serialises it and looks the connection up afresh. The lookup
 * function is shared by all instances and must be set through SetNetworkSource first; until then
 * messages are dropped silently.
 */
#include "src/network/SynComp.hpp"

#include <charconv>
#include <lua.hpp>
#include <string>

#include "engine/core/Transform.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "network/AIMessage.pb.h"
#include "src/network/Network.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaValue.hpp"

namespace {

// Built on first use, so it can be set whatever the order in which static objects are initialised.
SynComp::NetworkSource& Source() {
    static SynComp::NetworkSource source;
    return source;
}

// The script variable "WorldModule.sceneId" as a 32-bit integer; 0 when it is not set.
std::int32_t ScriptSceneId() {
    if (!LuaManager::HasInstance()) return 0;
    lua_State* L = LuaManager::Instance().LuaState_;
    if (!L) return 0;
    const int top = lua_gettop(L);
    std::int32_t id = 0;
    lua_getglobal(L, "WorldModule");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "sceneId");
        id = script::LuaValue::FromStack(L, -1).ToInt();
    }
    // One or two values were pushed, depending on whether the table was found; going back to the
    // saved top drops either number.
    lua_settop(L, top);
    return id;
}

// A decimal unsigned 64-bit number, spaces around it allowed; 0 for anything else.
std::uint64_t ParseUid(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars takes no plus sign, so one is removed here: " +42 " gives 42.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // The whole text must be consumed: "12a" stops at the a and gives 0, as do "-5" and
    // 18446744073709551616, which is one past the 64-bit range.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
    return value;
}

}  // namespace

void SynComp::Register() {
    eng::TypeRegistry::Instance().Register<SynComp>("SynComp");
}

void SynComp::SetNetworkSource(NetworkSource source) {
    Source() = std::move(source);
}

float SynComp::CurrentYaw() const {
    return transform()->GetEulerAngles().y;
}

void SynComp::Post(std::int32_t action, const google::protobuf::MessageLite& message) {
    std::string body = message.SerializeAsString();
    // Two things may be absent, the source function and the connection it yields; calling an empty
    // std::function would throw, so it is tested first.
    Network* network = Source() ? Source()() : nullptr;
    if (!network) return;
    // The span only points into body, which therefore has to live until Send returns.
    network->Send(ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, MSG_MODULEID_AI, action,
                  {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
}

void SynComp::SyncRun(eng::Vector3 pos) {
    AIMessage::CS_AI_RUN m;
    m.set_destx(pos.x);
    m.set_desty(pos.y);
    m.set_destz(pos.z);
    Post(AIMessage::MSG_AI_RUN, m);
}

void SynComp::SyncPosition(eng::Vector3 pos) {
    AIMessage::CS_AI_POSITION m;
    m.set_destx(pos.x);
    m.set_desty(pos.y);
    m.set_destz(pos.z);
    m.set_sceneid(ScriptSceneId());
    Post(AIMessage::MSG_AI_POSITION, m);
}

void SynComp::SyncOrientation() {
    AIMessage::CS_AI_TURNFACE m;
    float yaw = CurrentYaw();
    // A zero field is not written, and the turn must carry its orientation.
    m.set_orientation(yaw == 0.f ? 0.001f : yaw);
    Post(AIMessage::MSG_AI_TURNFACE, m);
}

void SynComp::SyncAttack(std::int32_t skillID, std::string_view targetUID) {
    AIMessage::CS_AI_ATTACK m;
    m.set_id(skillID);
    m.set_targetuid(ParseUid(targetUID));
    m.set_orientation(CurrentYaw());
    Post(AIMessage::MSG_AI_ATTACK, m);
}

void SynComp::SyncAttackPos(std::int32_t skillID, float fPosX, float fPosY, float fPosZ) {
    AIMessage::CS_AI_ATTACK_POS m;
    m.set_id(skillID);
    m.set_destx(fPosX);
    m.set_desty(fPosY);
    m.set_destz(fPosZ);
    m.set_orientation(CurrentYaw());
    Post(AIMessage::MSG_AI_ATTACK_POS, m);
}
