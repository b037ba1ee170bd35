// What scripts see of the network: the connection, its result and endpoint enumerations, the
// connect-result notification, the sync component and the form posts.
#include "src/network/GMMessage.hpp"
#include "src/network/NetworkBindings.hpp"
#include "src/network/Network.hpp"
#include "src/network/SynComp.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/ScriptWebRequest.hpp"

namespace {

using script::LuaFunction;
using script::LuaValue;

bool SendFromLua4(Network& n, std::int32_t src, std::int32_t dst, std::int32_t md, std::int32_t action) {
    return n.SendFromLua(src, dst, md, action);
}
bool SendFromLua5(Network& n, std::int32_t src, std::int32_t dst, std::int32_t md, std::int32_t action,
                  std::string_view data) {
    return n.SendFromLua(src, dst, md, action, data);
}
void SetIP(Network& n, std::string ip) { n.SetIP(std::move(ip)); }
std::string GetIP(Network& n) { return n.IP; }
std::int32_t GetPort(Network& n) { return n.PORT; }
void SetPortField(Network& n, std::int32_t port) { n.PORT = port; }
std::int32_t GetResult(Network& n) { return static_cast<std::int32_t>(n.GetNetWorkResult()); }
std::int32_t GetRecvMsgLength(Network& n) { return n.GetRecvMsgLength(); }
/// The oldest packet as a byte string, nil when none is queued.
LuaValue PopPacket(Network& n) {
    auto packet = n.PopPacket();
    if (!packet) return {};
    return LuaValue::Bytes(*packet);
}
void PushPacket(Network& n, std::string_view bytes) {
    n.PushPacket(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::int32_t>(bytes.size()));
}
std::string Compress(std::string_view bytes) {
    auto out = Network::compress({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    return std::string(out.begin(), out.end());
}
std::int32_t ReconnectStatus(Network& n) { return static_cast<std::int32_t>(n.GetReconnectStatus()); }

Network::DConnectResult* GetConnectResult(Network& n) { return &n.ConnectResult(); }
/// Assigning a function makes it the one subscriber, as assigning a delegate does.
void SetConnectResult(Network& n, LuaFunction f) {
    n.ConnectResult().Clear();
    if (f) n.ConnectResult().Add([f](NetResult r) { f.Call({LuaValue(static_cast<std::int32_t>(r))}); });
}
int AddHandler(Network::DConnectResult& d, LuaFunction f) {
    return d.Add([f](NetResult r) { f.Call({LuaValue(static_cast<std::int32_t>(r))}); });
}
void RemoveHandler(Network::DConnectResult& d, int token) { d.Remove(token); }
void ClearHandlers(Network::DConnectResult& d) { d.Clear(); }

void SyncAttack(SynComp& s, std::int32_t skill, std::string target) { s.SyncAttack(skill, target); }

GMMessage::Callback ToCallback(LuaFunction f) {
    return [f](eng::WebRequest& request) {
        if (!f) return;
        f.Call({LuaValue::Boxed(new script::ScriptWebRequest{request.shared_from_this()})});
    };
}
void SendWWWPost(std::string url, const eng::WebForm& form, LuaFunction f) {
    GMMessage::SendWWWPost(url, form, ToCallback(f));
}
void SendWWWPostHead(std::string url, const eng::WebForm& form, LuaFunction f) {
    GMMessage::SendWWWPostHead(url, form, ToCallback(f));
}
void AddHead(std::string key, std::string value) { GMMessage::AddHead(key, value); }

}  // namespace

void RegisterNetworkBindings(lua_State* L) {
    using namespace script;
    bind::Enum(L, "NetResult",
               {{"Unknown", 0}, {"Failed_CreateSocket", 1}, {"Success_CreateSocket", 2}, {"Failed_ConnectServer", 3},
                {"Success_ConnectedServer", 4}, {"error_connect", 5}, {"idle_connect", 6}});
    bind::Enum(L, "ENDPOINT",
               {{"ENDPOINT_NONE", 0}, {"ENDPOINT_GAMESERVER", 1}, {"ENDPOINT_GAMECLIENT", 2},
                {"ENDPOINT_CENTRESERVER", 3}, {"ENDPOINT_CENTRECLIENT", 4}, {"ENDPOINT_AGENTSERVER", 5},
                {"ENDPOINT_AGENTCLIENT", 6}, {"ENDPOINT_DATASERVER", 7}, {"ENDPOINT_DATACLIENT", 8},
                {"ENDPOINT_LOGINSERVER", 9}, {"ENDPOINT_MAXID", 10}});

    bind::Class<Network::DConnectResult>(L, "Network.DConnectResult")
        .Method<&AddHandler>("Add")
        .Method<&RemoveHandler>("Remove")
        .Method<&ClearHandlers>("Clear");

    bind::Class<Network>(L, "Network")
        .Property<&GetIP, &SetIP>("IP")
        .Property<&GetPort, &SetPortField>("PORT")
        .ReadOnly<&GetResult>("network_state_")
        .Property<&GetConnectResult, &SetConnectResult>("eConnectResult_")
        .Method<&SetIP>("SetIP")
        .Method<&Network::SetPort>("SetPort")
        .Method<&Network::Connect>("Connect")
        .Method<&Network::IsConnected>("IsConnected")
        .Method<&SendFromLua4, &SendFromLua5>("SendFromLua")
        .Method<&SendFromLua4, &SendFromLua5>("Send")
        .Method<&PopPacket>("PopPacket")
        .Method<&PushPacket>("PushPacket")
        .Method<&GetRecvMsgLength>("GetRecvMsgLength")
        .Method<&Network::Close>("Close")
        .Method<&GetResult>("GetNetWorkResult")
        .Method<&Network::OnConnectClose>("OnConnectClose")
        .Method<&Network::StartCheckReconnect>("StartCheckReconnect")
        .Method<&Network::ReconnectUpdate>("ReconnectUpdate")
        .Method<&ReconnectStatus>("GetReconnectStatus")
        .Static<&Compress>("compress")
        .Enum("ReconnectStatus", {{"None", 0}, {"Check", 1}, {"StartConnect", 2}, {"Reconnect", 3},
                                  {"WaitConnect", 4}, {"SendReconnect", 5}});

    bind::Class<SynComp, eng::Behaviour>(L, "SynComp")
        .Method<&SynComp::SyncRun>("SyncRun")
        .Method<&SynComp::SyncPosition>("SyncPosition")
        .Method<&SynComp::SyncOrientation>("SyncOrientation")
        .Method<&SyncAttack>("SyncAttack")
        .Method<&SynComp::SyncAttackPos>("SyncAttackPos");

    bind::Class<GMMessage>(L, "GMMessage")
        .Static<&SendWWWPost>("SendWWWPost")
        .Static<&SendWWWPost>("LoadWWWPost")
        .Static<&SendWWWPostHead>("SendWWWPostHead")
        .Static<&SendWWWPostHead>("LoadWWWPostHead")
        .Static<&GMMessage::ClearHead>("ClearHead")
        .Static<&AddHead>("AddHead");
}
