-- The demo game's entry script: run once at the hand-over, then Main_Update every frame.
print("[demo] Main.lua: the client handed over to the scripts")

local premier = Premier.Instance

-- The game server session (module handlers are script functions registered by name) and the
-- login through the channel SDK with a voice message.
require("NetDemo")
NetDemo.Start()
require("ScriptDemo").Start()
require("LoginModule")
LoginModule.Start()
-- The first launch plays the battle scene (ground, camera, hero and monsters) and the UI (a
-- notice board with a shop link and a paged list, worked by scripted touches); later launches
-- show the 2D scene mode.
local launch = Prefs.GetInt("demo_launch", 0) + 1
Prefs.SetInt("demo_launch", launch)
local battle = launch == 1
require("BattleDemo")
require("UIDemo")
require("Scene2DDemo")
if battle then
  BattleDemo.Start()
  UIDemo.Start()
  require("KindsDemo").Start()
else
  Scene2DDemo.Start()
end
require("PictureDemo").Start(battle)

-- The server clock runs on the wall clock from the last time the server set it.
premier:SetServerTime(1700000000)
local day = premier:GetDateTime(premier:GetServerTime())
print(string.format("[demo] server time %d: %04d-%02d-%02d %02d:%02d (UTC+8)", premier:GetServerTime(),
  day.Year, day.Month, day.Day, day.Hour, day.Minute))

local frames = 0
local cooling = false
local tapShown = false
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
  if battle then
    BattleDemo.Update()
    if frames % 300 == 0 then BattleDemo.Report() end
    -- Just before the scripted tap: where its ground point shows from the follow camera.
    if not tapShown and Time.time >= 3.5 then
      tapShown = true
      BattleDemo.ScreenOf(1.8, 3)
    end
  else
    Scene2DDemo.Update()
  end
  if frames % 150 == 0 then
    print(string.format("[demo] frame %d, game time %.1f s, server time %d", Time.frameCount, Time.time,
      premier:GetServerTime()))
  end
  if cooling and not premier.is_charge_cooling_ then
    cooling = false
    print(string.format("[demo] charge timer fired at game time %.1f s", Time.time))
  end
end

-- Asked by the demo at the end of the launch: the scripts' lines of its summary.
function Main_Summary()
  local lines = battle and BattleDemo.Summary() or Scene2DDemo.Summary()
  return table.concat(lines, "\n")
end

function Main_OnDownloadFinish()
  print("[demo] downloads finished")
end

function Main_OnConnectClose()
  print("[demo] the game server closed the connection")
end
