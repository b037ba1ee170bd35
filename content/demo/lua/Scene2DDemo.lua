-- The demo's 2D scene mode (second launch): a tile scene under an orthographic camera; the tiles
-- are read lazily from the "tiles_demo2d" bundle once the camera sees them.
Scene2DDemo = Scene2DDemo or {}

local function say(fmt, ...)
  print("[demo] 2d: " .. string.format(fmt, ...))
end

local scene, frames

function Scene2DDemo.Start()
  GameGlobal.tIs2D_ = true
  local cameraObject = GameObject.New("Camera2D")
  cameraObject.tag = "MainCamera"
  local camera = cameraObject:AddComponent("Camera")
  camera.orthographic = true
  camera.orthographicSize = 5
  -- Over the middle of the 2 x 2 tiles, looking straight down.
  cameraObject.transform.position = Vector3.New(4.27, 20, 7.44)
  cameraObject.transform:LookAt(Vector3.New(4.27, 0, 7.44))
  scene = PrefabAsset.InstantiateBuiltIn("demo2d/Scene2D")
  if IsNull(scene) then
    say("no 2D scene template")
    return
  end
  say("scene %s with %d tiles", scene.name, scene.transform.childCount)
  frames = 0
end

function Scene2DDemo.Update()
  if not frames then return end
  frames = frames + 1
  if frames == 3 then
    local names = {}
    for i = 0, scene.transform.childCount - 1 do
      names[#names + 1] = scene.transform:GetChild(i).gameObject.name
    end
    say("tiles in view, loaded from the tiles bundle: %s", table.concat(names, ", "))
    frames = nil
  end
end

-- Lines for the end-of-launch summary.
function Scene2DDemo.Summary()
  if not scene then return {"2d: no 2D scene"} end
  return {string.format("2d: scene %s of %d tiles", scene.name, scene.transform.childCount)}
end

return Scene2DDemo
