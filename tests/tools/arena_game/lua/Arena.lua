-- The arena scene, the hero and the game server.
Arena = {}
local hero, nav, states
local aiAnswered = false

function Arena.Version() return "1" end

function Arena.SkillRow(id)
  local rows = pb.decode("schemes.Skill", HotResManager.ReadPb("skill"))
  for _, row in ipairs(rows.items) do
    if row.ID == id then return row end
  end
  error("no skill " .. id)
end

function Arena.Open()
  HotResManager.ReadScene("arena")
  SceneManager.LoadScene("arena")
  print("[game] ground is " .. GameObject.Find("Ground").name)
  hero = GameObject.Instantiate(HotResManager.ReadModel("Prefab/hero/hero"))
  hero.transform.position = Vector3.New(0, 0, 0)
  nav = hero:GetComponent("NavigationComp")
  states = hero:GetComponent("AvartarStateManager")
  Helper.tTerrainGeometry_ = GameObject.Find("Terrain")
  -- A placement snaps the hero to the ground, which the navigation needs before any walk.
  nav:StartDash(Vector3.New(0, 0, 0), 0)
  print("[game] hero " .. hero.name .. " in the arena")
end

function Arena.Walk(x, z)
  print("[game] walking: " .. tostring(nav:SetNavDestination(Vector3.New(x, 0, z), false)))
end

function Arena.Arrived()
  return nav:HasArrived()
end

function Arena.Strike(id)
  print("[game] combo accepted: " .. tostring(states:OnApplyCombo(nil)))
end

local struck = false
function Arena.StrikeOver()
  if states:IsAttacking() then struck = true end
  return struck and states:IsStand()
end

function OnAiMessage(action, data)
  if action == 7 then
    local msg = pb.decode("AIMessage.SC_AI_POSITION", data)
    print("[game] server placed " .. msg.EntityUID .. " at " .. msg.DestX .. "," .. msg.DestZ)
    aiAnswered = true
  end
end

function Arena.TalkToServer()
  Premier.Instance:RegisterLuaModule(24, "OnAiMessage")
  local zones = WebRequest.New(GameGlobal.url_zone_)
  while not zones.isDone do coroutine.step(1) end
  local zone = loadstring(zones.text)()[1]
  print("[game] zone " .. zone.name)
  local net = Premier.Instance:GetNetwork()
  net:SetIP(zone.ip)
  net:SetPort(zone.port)
  net:Connect()
  while not net:IsConnected() do coroutine.step(1) end
  local body = pb.encode("AIMessage.CS_AI_RUN", {DestX = 3, DestZ = 4})
  print("[game] sent run " .. tostring(net:SendFromLua(2, 1, 24, 1, body)))
end

function Arena.ServerAnswered() return aiAnswered end

function Arena.HeroAt()
  local p = hero.transform.position
  return string.format("%.1f,%.1f", p.x, p.z)
end
