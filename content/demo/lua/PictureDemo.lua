-- Pictures of the demo when the client draws (./run demo writes them into build/<preset>/demo/
-- pictures/): the battle from the follow camera, an attack effect on the weapon, the notice
-- board, and on later launches the 2D tile scene. Without drawing, nothing happens.
PictureDemo = PictureDemo or {}

local function shoot(name, what)
  if ScreenCapture.CaptureScreenshot(name) then print(string.format("[demo] picture %s: %s", name, what)) end
end

-- Frames until the predicate holds, then `extra` more frames.
local function waitFor(pred, extra)
  while not pred() do coroutine.step(1) end
  coroutine.step(extra)
end

-- In the game the loading screen goes once the scene is in; the demo leaves it up.
local function hideLoadingScreen()
  local loading = GameObject.Find("LoadingScreen")
  if loading then loading:SetActive(false) end
end

function PictureDemo.Start(battle)
  coroutine.start(function()
    if not battle then
      waitFor(function() return GameObject.Find("Scene2D") ~= nil end, 1)
      hideLoadingScreen()
      -- Once the stick has walked the hero to the tiles' far corner (input2d.json lets go at 4.3 s).
      coroutine.step(150)
      shoot("tiles.png", "the 2D tile scene, the camera held at its right and top edges")
      return
    end
    waitFor(function() return GameObject.Find("Hero") ~= nil end, 1)
    hideLoadingScreen()
    coroutine.step(30)
    shoot("battle.png", "the battle from the follow camera")
    waitFor(function() return GameObject.Find("hero_pg1") ~= nil end, 4)
    shoot("attack.png", "the attack effect on the weapon")
    coroutine.step(60)
    shoot("notice.png", "the notice board and the paged list")
  end)
end

return PictureDemo
