-- The demo's 2D scene mode (later launches): a tile scene under an orthographic camera; the tiles
-- are read lazily from the "tiles_demo2d" bundle once the camera sees them. The hero stands on
-- it, the on-screen stick (worked by the touches of content/demo/input2d.json) walks it, and the
-- follow camera, in its 2D placement, keeps inside the rectangle the scene gives it: the camera
-- stops at the scene's edge while the hero walks on.
Scene2DDemo = Scene2DDemo or {}

local function say(fmt, ...)
  print("[demo] 2d: " .. string.format(fmt, ...))
end

local scene, frames, follow, cameraObject, hero, heroNav
local HERO_HEIGHT = 1  -- world units
local stick = {pressed = false, dx = 0, dz = 0, walks = 0, clamped = {}}

local function buildStick()
  local root = GameObject.New("Demo UI Root 2D")
  root:AddComponent("UIRoot").manualHeight = 720
  -- At the bottom left: screen (160, 160) on 1280 x 720.
  local go = GameObject.New("Stick")
  go.transform:SetParent(root.transform)
  go.transform.localPosition = Vector3.New(-480, -200, 0)
  go:AddComponent("UIPanel").depth = 20
  local base = GameObject.New("texture_background")
  base.transform:SetParent(go.transform)
  base.transform.localPosition = Vector3.New(0, 0, 0)
  base:AddComponent("UISprite"):SetDimensions(140, 140)
  local knob = GameObject.New("knob")
  knob.transform:SetParent(go.transform)
  knob.transform.localPosition = Vector3.New(0, 0, 0)
  local sprite = knob:AddComponent("UISprite")
  sprite:SetDimensions(70, 70)
  sprite.depth = 1
  local touch = go:AddComponent("TouchMove2D")
  touch.focus_ = knob.transform
end

function Scene2DDemo.Start()
  GameGlobal.tIs2D_ = true
  cameraObject = GameObject.New("Camera2D")
  cameraObject.tag = "MainCamera"
  local camera = cameraObject:AddComponent("Camera")
  camera.orthographic = true
  camera.orthographicSize = 5
  -- Over the middle of the 2 x 2 tiles, looking straight down until the scene sets its angle.
  cameraObject.transform.position = Vector3.New(4.27, 20, 7.44)
  cameraObject.transform:LookAt(Vector3.New(4.27, 0, 7.44))
  -- The scene writes its 2D angle, distance and bounding rectangle into the follow camera.
  follow = cameraObject:AddComponent("CameraController")
  scene = PrefabAsset.InstantiateBuiltIn("demo2d/Scene2DNear")
  if IsNull(scene) then
    say("no 2D scene template")
    scene = nil
    return
  end
  say("scene %s with %d tiles", scene.name, scene.transform.childCount)
  local lb, rt = follow.camera_inner_left_bottom_, follow.camera_inner_right_top_
  say("camera kept within x %.2f to %.2f, z %.2f to %.2f", lb.x, rt.x, lb.z, rt.z)
  -- The ground the tiles cover, from the camera's rectangle: it is the scene less half the view
  -- on each side (the view's half depth on the ground is its half height over the sine of its pitch).
  local halfDepth = camera.orthographicSize / math.sin(math.rad(cameraObject.transform.eulerAngles.x))
  stick.ground = {x = lb.x + rt.x, z = rt.z - lb.z + 2 * halfDepth}
  -- Near the far edge the hero's head (HERO_HEIGHT up) shows that much farther up the picture,
  -- and its round top half a unit more.
  stick.headRoom = HERO_HEIGHT / math.tan(math.rad(cameraObject.transform.eulerAngles.x)) + 0.5
  say("the tiles cover x 0 to %.2f, z 0 to %.2f", stick.ground.x, stick.ground.z)
  buildStick()
  frames = 0
end

-- The hero needs the game core's tables, there from the first frame on.
local function buildHero()
  -- The model bundle carries the ground's navigation surface too.
  local template = HotResManager.ReadModel("demo/hero")
  if not template or not NavMesh.LoadActive("ground") then return end
  -- Walking needs the terrain geometry; the tiles are the picture, so its own drawing is off.
  local ground = HotResManager.ReadModel("demo/ground"):Instantiate()
  ground:GetComponent("MeshRenderer").enabled = false
  Helper.tTerrainGeometry_ = ground
  hero = template:Instantiate()
  hero.transform.position = Vector3.New(4.27, 0, 7.44)
  -- A tile map shows its characters small: the battle's hero at half its size.
  hero.transform.localScale = Vector3.New(HERO_HEIGHT / 2, HERO_HEIGHT / 2, HERO_HEIGHT / 2)
  heroNav = hero:GetComponent("NavigationComp")
  heroNav:AdjustPosition()
  Helper.Hero = hero
  follow.target_ = hero.transform
  say("hero %s at (%.2f, %.2f); the camera follows it", hero.name, hero.transform.position.x, hero.transform.position.z)
end

-- Which edges of its rectangle hold the camera now.
local function edges()
  local p = cameraObject.transform.position
  local lb, rt = follow.camera_inner_left_bottom_, follow.camera_inner_right_top_
  local out = {}
  local eps = 1e-3
  if math.abs(p.x - lb.x) < eps then out[#out + 1] = "left" end
  if math.abs(p.x - rt.x) < eps then out[#out + 1] = "right" end
  if math.abs(p.z - lb.z) < eps then out[#out + 1] = "bottom" end
  if math.abs(p.z - rt.z) < eps then out[#out + 1] = "top" end
  return out
end

local function where(what)
  local hp, cp = hero.transform.position, cameraObject.transform.position
  local held = edges()
  say("%s: hero at (%.2f, %.2f), camera at (%.2f, %.2f)%s", what, hp.x, hp.z, cp.x, cp.z,
    #held > 0 and (", held at the " .. table.concat(held, " and ") .. " edge") or "")
  for _, e in ipairs(held) do stick.clamped[e] = true end
end

-- The stick's report, every frame: a direction on the ground while it is held beyond its dead zone.
HeroController = HeroController or {}
function HeroController.SetStickDir(x, z, pressed)
  if not heroNav then return end
  if pressed then
    local turned = not stick.pressed or math.abs(x - stick.dx) > 0.1 or math.abs(z - stick.dz) > 0.1
    if turned then
      if stick.pressed then where("stick turned") end
      say("stick held toward (%.2f, %.2f)", x, z)
      stick.dx, stick.dz = x, z
    end
    stick.pressed = true
    -- The hero keeps to the tiles, so the camera, held at the scene's edge, still shows it.
    local p, margin, ahead = hero.transform.position, 0.5, 0.2
    local nx, nz = p.x + x * ahead, p.z + z * ahead
    local g = stick.ground
    if g and (nx < margin or nx > g.x - margin or nz < margin or nz > g.z - stick.headRoom) then
      heroNav:Stop()
      if not stick.atEdge then say("stick: the hero stops at the edge of the tiles") end
      stick.atEdge = true
      return
    end
    stick.atEdge = false
    heroNav:SetNavDirection(Vector3.New(x, 0, z), true)
    stick.walks = stick.walks + 1
  elseif stick.pressed then
    stick.pressed = false
    heroNav:Stop()
    stick.releasedAt = Time.time
  end
end

function Scene2DDemo.Update()
  if not frames then return end
  frames = frames + 1
  if frames == 1 then buildHero() end
  -- The camera glides: say where it came to rest a moment after the stick was let go.
  if stick.releasedAt and Time.time - stick.releasedAt >= 0.5 then
    stick.releasedAt = nil
    where("stick let go")
  end
  if frames == 3 then
    local names = {}
    for i = 0, scene.transform.childCount - 1 do
      names[#names + 1] = scene.transform:GetChild(i).gameObject.name
    end
    say("tiles in view, loaded from the tiles bundle: %s", table.concat(names, ", "))
  end
end

-- Lines for the end-of-launch summary.
function Scene2DDemo.Summary()
  if not scene then return {"2d: no 2D scene"} end
  local held = {}
  for e in pairs(stick.clamped) do held[#held + 1] = e end
  table.sort(held)
  return {string.format("2d: scene %s of %d tiles; the stick steered the hero for %d frames; the camera was held at: %s",
    scene.name, scene.transform.childCount, stick.walks, #held > 0 and table.concat(held, ", ") or "no edge")}
end

return Scene2DDemo
