-- The demo's game server session: read the zone list from the update server, connect, send the
-- hero's run destinations as AI messages, print the server's AI messages, and come back after the
-- server drops the connection once.
NetDemo = NetDemo or {}

local premier = Premier.Instance
local net = premier:GetNetwork()

local function say(fmt, ...)
  print("[demo] " .. string.format(fmt, ...))
end

-- AIMessage.MSG_AI_ACTIONID values, and the server AI messages by action id.
local MSG_AI_RUN, MSG_AI_ATTACK, MSG_AI_TURNFACE, MSG_AI_DAMAGE, MSG_AI_POSITION, MSG_AI_TALK = 1, 2, 3, 6, 7, 13
local serverMessages = {
  [MSG_AI_RUN] = "SC_AI_RUN",
  [MSG_AI_ATTACK] = "SC_AI_ATTACK",
  [MSG_AI_TURNFACE] = "SC_AI_TURNFACE",
  [MSG_AI_DAMAGE] = "SC_AI_DAMAGE",
  [MSG_AI_POSITION] = "SC_AI_POSITION",
  [MSG_AI_TALK] = "SC_AI_TALK",
}

function NetDemo.OnAIMessage(action, data)
  local name = serverMessages[action]
  if not name then
    say("AI message with action %d (%d bytes)", action, #data)
    return
  end
  local msg = pb.decode("AIMessage." .. name, data)
  say("server %s: entity %s -> (%.1f, %.1f)", name, tostring(msg.EntityUID or "?"), msg.DestX or 0, msg.DestZ or 0)
  if BattleDemo and BattleDemo.OnServerMessage then BattleDemo.OnServerMessage(name, msg) end
end

local results = {}
for k, v in pairs(NetResult) do results[v] = k end

function NetDemo.Start()
  premier:RegisterLuaModule(MSG_MODULEID.MSG_MODULEID_AI, "NetDemo.OnAIMessage")
  net.eConnectResult_ = function(result)
    say("connect result: %s", results[result] or tostring(result))
    if result == NetResult.Success_ConnectedServer then NetDemo.SendRun(1, 0, 2) end
  end
  coroutine.start(function()
    local zone = WebRequest.New(GameGlobal.url_zone_)
    coroutine.www(zone)
    if zone.error ~= "" then
      say("no zone list: %s", zone.error)
      return
    end
    local zones = loadstring(zone.text)()
    say("zone %s at %s:%d", zones[1].name, zones[1].ip, zones[1].port)
    net:SetIP(zones[1].ip)
    net:SetPort(zones[1].port)
    net:Connect()
  end)
end

-- Each frame: when the connection is lost, the reconnect watcher brings it back.
local wasConnected = false
function NetDemo.Update()
  local connected = net:IsConnected()
  if wasConnected and not connected then
    say("connection lost: reconnecting")
    premier:RequestReconnet()
  end
  wasConnected = connected
end

function NetDemo.SendRun(x, y, z)
  local body = pb.encode("AIMessage.CS_AI_RUN", {DestX = x, DestY = y, DestZ = z})
  net:SendFromLua(ENDPOINT.ENDPOINT_GAMECLIENT, ENDPOINT.ENDPOINT_GAMESERVER, MSG_MODULEID.MSG_MODULEID_AI,
    MSG_AI_RUN, body)
  say("sent CS_AI_RUN to (%.1f, %.1f, %.1f)", x, y, z)
end

return NetDemo
