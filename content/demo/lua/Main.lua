-- The demo game's entry script: run once at the hand-over, then Main_Update every frame.
print("[demo] Main.lua: the client handed over to the scripts")

local premier = Premier.Instance

-- The game server session (module handlers are script functions registered by name) and the
-- login through the channel SDK with a voice message.
require("NetDemo")
NetDemo.Start()
require("LoginModule")
LoginModule.Start()
-- The battle scene: ground, camera, hero and monsters.
require("BattleDemo")
BattleDemo.Start()

-- The server clock runs on the wall clock from the last time the server set it.
premier:SetServerTime(1700000000)
local day = premier:GetDateTime(premier:GetServerTime())
print(string.format("[demo] server time %d: %04d-%02d-%02d %02d:%02d (UTC+8)", premier:GetServerTime(),
  day.Year, day.Month, day.Day, day.Hour, day.Minute))

local frames = 0
local cooling = false
function Main_Update()
  frames = frames + 1
  if frames == 1 then
    -- The game core exists from the first frame on. The charge-cooling timer fires once after
    -- 10 seconds of game time.
    premier.is_charge_cooling_ = true
    premier:TriggerChargeTimer()
    cooling = true
  end
  NetDemo.Update()
  LoginModule.Update()
  BattleDemo.Update()
  if frames % 300 == 0 then BattleDemo.Report() end
  if frames % 150 == 0 then
    print(string.format("[demo] frame %d, game time %.1f s, server time %d", Time.frameCount, Time.time,
      premier:GetServerTime()))
  end
  if cooling and not premier.is_charge_cooling_ then
    cooling = false
    print(string.format("[demo] charge timer fired at game time %.1f s", Time.time))
  end
end

function Main_OnDownloadFinish()
  print("[demo] downloads finished")
end

function Main_OnConnectClose()
  print("[demo] the game server closed the connection")
end
