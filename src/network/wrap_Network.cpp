// What scripts see of the network: the connection, its result and endpoint enumerations and the
// connect-result notification (the sync component and the form posts have files of their own).
#include "src/network/Network.hpp"
#include "src/network/NetworkBindings.hpp"
#include "src/script/bind/Kit.hpp"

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
void SetIP(Network& n, std::string ip) {
    n.SetIP(std::move(ip));
}
std::string GetIP(Network& n) {
    return n.IP;
}
std::int32_t GetPort(Network& n) {
    return n.PORT;
}
void SetPortField(Network& n, std::int32_t port) {
    n.PORT = port;
}
std::int32_t GetResult(Network& n) {
    return static_cast<std::int32_t>(n.GetNetWorkResult());
}
void SetResult(Network& n, NetResult r) {
    n.SetNetWorkResult(r);
}
std::int32_t GetRecvMsgLength(Network& n) {
    return n.GetRecvMsgLength();
}
/// The oldest packet as a byte string, nil when none is queued.
LuaValue PopPacket(Network& n) {
    auto packet = n.PopPacket();
    if (!packet) return {};
    return LuaValue::Bytes(*packet);
}
void PushPacket(Network& n, std::string_view bytes) {
    n.PushPacket(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                 static_cast<std::int32_t>(bytes.size()));
}
std::string Compress(std::string_view bytes) {
    auto out = Network::compress({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    return std::string(out.begin(), out.end());
}
std::int32_t ReconnectStatus(Network& n) {
    return static_cast<std::int32_t>(n.GetReconnectStatus());
}

// Part of its network, which may be a script's own: held as the network is.
script::bind::Part<Network::DConnectResult> GetConnectResult(lua_State* L, Network& n) {
    return script::bind::PartOf(L, 1, &n.ConnectResult());
}
/// Assigning a function makes it the one subscriber, as assigning a delegate does; nil clears it,
/// and the notification read from this network may be assigned back unchanged.
void SetConnectResult(Network& n, script::bind::VarArgs value) {
    lua_State* L = value.L;
    const int i = value.first;
    if (script::bind::IsObject(L, i, script::KeyOf<Network::DConnectResult>())) {
        if (&script::bind::Stack<Network::DConnectResult>::Get(L, i) != &n.ConnectResult())
            script::bind::ThrowMessage(
                "eConnectResult_ takes a function, nil or this network's own notification");
        return;
    }
    LuaFunction f = script::bind::Stack<LuaFunction>::Get(L, i);
    n.ConnectResult().Clear();
    if (f) n.ConnectResult().Add([f](NetResult r) { f.Call({LuaValue(static_cast<std::int32_t>(r))}); });
}

std::string EncodeWP(std::string_view bytes) {
    std::vector<std::uint8_t> buffer(bytes.begin(), bytes.end());
    Network::encodeWP_(buffer);
    return std::string(buffer.begin(), buffer.end());
}

// The connection completes its connect and its writes and runs its receive loop on its own
// thread; these entries are there for scripts written against the whole surface and do nothing.
void Completion(Network&, script::bind::VarArgs) {}

/// messages_ as scripts see it: the network's packet queue, oldest first.
struct PacketQueue {
    Network* network;
};
PacketQueue GetMessages(Network& n) {
    return {&n};
}
void ReplaceMessages(Network& n, const std::vector<std::string>& packets) {
    while (n.PopPacket()) {
    }
    for (const std::string& p : packets)
        n.PushPacket(reinterpret_cast<const std::uint8_t*>(p.data()), static_cast<std::int32_t>(p.size()));
}
/// Assigning an array of byte strings replaces what is queued; the queue read from this network
/// may be assigned back unchanged.
void SetMessages(Network& n, script::bind::VarArgs value) {
    lua_State* L = value.L;
    if (script::bind::IsObject(L, value.first, script::KeyOf<PacketQueue>())) {
        if (script::bind::Stack<PacketQueue>::Get(L, value.first).network != &n)
            script::bind::ThrowMessage(
                "messages_ takes an array of byte strings or this network's own queue");
        return;
    }
    ReplaceMessages(n, script::bind::Stack<std::vector<std::string>>::Get(L, value.first));
}
std::int32_t QueueCount(PacketQueue& q) {
    return q.network->GetRecvMsgLength();
}
LuaValue QueueDequeue(PacketQueue& q) {
    return PopPacket(*q.network);
}
void QueueEnqueue(PacketQueue& q, std::string_view bytes) {
    PushPacket(*q.network, bytes);
}
void QueueClear(PacketQueue& q) {
    ReplaceMessages(*q.network, {});
}
int AddHandler(Network::DConnectResult& d, LuaFunction f) {
    return d.Add([f](NetResult r) { f.Call({LuaValue(static_cast<std::int32_t>(r))}); });
}
void RemoveHandler(Network::DConnectResult& d, int token) {
    d.Remove(token);
}
void ClearHandlers(Network::DConnectResult& d) {
    d.Clear();
}

}  // namespace

void RegisterNetworkBindings(lua_State* L) {
    using namespace script;
    bind::Enum(L, "NetResult",
               {{"Unknown", 0},
                {"Failed_CreateSocket", 1},
                {"Success_CreateSocket", 2},
                {"Failed_ConnectServer", 3},
                {"Success_ConnectedServer", 4},
                {"error_connect", 5},
                {"idle_connect", 6}});
    bind::Enum(L, "ENDPOINT",
               {{"ENDPOINT_NONE", 0},
                {"ENDPOINT_GAMESERVER", 1},
                {"ENDPOINT_GAMECLIENT", 2},
                {"ENDPOINT_CENTRESERVER", 3},
                {"ENDPOINT_CENTRECLIENT", 4},
                {"ENDPOINT_AGENTSERVER", 5},
                {"ENDPOINT_AGENTCLIENT", 6},
                {"ENDPOINT_DATASERVER", 7},
                {"ENDPOINT_DATACLIENT", 8},
                {"ENDPOINT_LOGINSERVER", 9},
                {"ENDPOINT_MAXID", 10}});

    bind::Class<Network::DConnectResult>(L, "Network.DConnectResult")
        .Method<&AddHandler>("Add")
        .Method<&RemoveHandler>("Remove")
        .Method<&ClearHandlers>("Clear");

    bind::Class<PacketQueue>(L, "Network.PacketQueue")
        .ReadOnly<&QueueCount>("Count")
        .Method<&QueueDequeue>("Dequeue")
        .Method<&QueueEnqueue>("Enqueue")
        .Method<&QueueClear>("Clear");

    bind::Class<Network>(L, "Network")
        .Constructor<>()
        .Property<&GetIP, &SetIP>("IP")
        .Property<&GetPort, &SetPortField>("PORT")
        .Property<&GetResult, &SetResult>("network_state_")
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
        .Static<&EncodeWP>("encodeWP_")
        .Method<&Completion>("ConnectCallback")
        .Method<&Completion>("SendCallback")
        .Method<&Completion>("Receive")
        .Property<&GetMessages, &SetMessages>("messages_")
        .Enum("ReconnectStatus", {{"None", 0},
                                  {"Check", 1},
                                  {"StartConnect", 2},
                                  {"Reconnect", 3},
                                  {"WaitConnect", 4},
                                  {"SendReconnect", 5}});

    RegisterSynComp(L);
    RegisterGMMessage(L);
}
