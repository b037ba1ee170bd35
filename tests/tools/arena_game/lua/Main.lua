-- The arena: log in, open the arena, walk the hero, swing a skill, talk to the server, count down, quit.
require("Hud")
require("Arena")

LoginModule = {}
local loggedIn = false

function LoginModule.LoginOK(text)
  loggedIn = true
  print("[game] logged in as " .. GameLuaAPI.Uid)
end

-- Waits by frames: under a fixed step, game time runs ahead of the network.
local function waitFor(done)
  while not done() do coroutine.step(1) end
end

local function run()
  print("[game] version " .. Arena.Version())
  GameLuaAPI.SDKLogin()
  waitFor(function() return loggedIn end)

  local launches = Prefs.GetInt("launches", 0) + 1
  Prefs.SetInt("launches", launches)
  print("[game] launch " .. launches)

  local skill = Arena.SkillRow(1)
  print("[game] skill 1 is " .. skill.Name .. " reaching " .. skill.DamageDistance)

  Arena.Open()
  Hud.Show()

  Arena.Walk(3, 4)
  waitFor(Arena.Arrived)
  print("[game] hero arrived at " .. Arena.HeroAt())

  Arena.Strike(1)
  waitFor(Arena.StrikeOver)
  print("[game] strike over")

  Arena.TalkToServer()
  waitFor(Arena.ServerAnswered)

  for left = 3, 1, -1 do
    print("[game] countdown " .. left)
    Hud.SetProgress(left / 3)
    coroutine.wait(1)
  end
  Hud.SetProgress(0)
  print("[game] bar at " .. Hud.Progress())
  print("[game] bye")
  Application.Quit(0)
end

coroutine.start(run)

function Main_Update()
end
