-- The demo's battle scene: a ground with its navigation surface, the follow camera, the hero who
-- walks where the scripted taps land and chains combos on the wolf, and two monsters that walk to
-- the game server's destinations, use the server's skills, get hit, and (the wolf) die. After the
-- fight: an attack effect rides the weapon bone, a homing bolt hits the goblin (impact effect and
-- hit flash), and the hero walks by a stick direction for a moment.
BattleDemo = BattleDemo or {}

local function say(fmt, ...)
  print("[demo] " .. string.format(fmt, ...))
end

-- The character set-up asks the entity module for the hero's genre (64) and vocation (4):
-- genre 1, vocation 1 is the vocation row 101 of the demo tables.
EntityModule = EntityModule or {}
EntityModule.GetEntityProperty = EntityModule.GetEntityProperty or function(uid, key)
  if key == 64 or key == 4 then return 1 end
  return 0
end

local MONSTER_SKILL = 5001   -- the server's monster skill (Bite)
local WOLF_HIT_POINTS = 4    -- combo hits the wolf takes before it dies

local hero, heroAsm, heroNav
local camera, follow
local monsters = {}          -- by server entity id: {go, asm, nav, name, hits, dead}
local walking = false
local comboTarget
local lastState
local nextPress = 0
local shakes = 0

local comboEffects = {[1001] = "hero_pg1", [1002] = "hero_pg2", [1003] = "hero_pg3"}
local pendingEffects = {}   -- effects to look for on the next frame: {name, pool}

local WEAPON_BONE = "Bip001 Prop1"  -- the hero template's weapon bone
local weaponBone
local weaponFxPending = false -- the first combo's effect is moved onto the weapon bone
local weaponFxUsed = false
local weaponFx                -- {go, name, at, life, gap}
local bolt                    -- the homing projectile in flight: {go, follow, target, at}
local boltAt                  -- game time to launch it
local flashes = {}            -- monsters whose hit flash is on: {m, flash, renderer}
local stick                   -- the stick walk: {dx, dz, untilTime, from, frames}
local stickAt                 -- earliest game time to start it (after the bolt lands)
local stickDone = false
local STICK_SECONDS = 1.5

local function comboSkill(state)
  if state == eAS.eAS_Combo1 then return 1001 end
  if state == eAS.eAS_Combo2 then return 1002 end
  if state == eAS.eAS_Combo3 then return 1003 end
end

local function spawn(name)
  local template = HotResManager.ReadModel("demo/" .. name)
  if not template then
    LogCenter.LogWarning("BattleDemo: no template demo/" .. name)
    return nil
  end
  return template:Instantiate()
end

local function addMonster(uid, name)
  local go = spawn(name)
  if not go then return end
  monsters[uid] = {go = go, asm = go:GetComponent("AvartarStateManager"), nav = go:GetComponent("NavigationComp"),
                   name = go.name, hits = 0, dead = false}
  local p = go.transform.position
  say("battle: %s (entity %d, tag %s) stands at (%.1f, %.1f)", go.name, uid, go.tag, p.x, p.z)
end

-- The scene is built on the first frame after the hand-over, once the game core has read the
-- skill tables that the characters' state machines need.
local started = false
function BattleDemo.Start()
  started = false
end

local function build()
  -- The effect pools the action states spawn from.
  for _, name in ipairs({"skillfx", "fx"}) do
    if not GameObject.Find(name) then GameObject.New(name):AddComponent("Pool") end
  end

  -- The ground: its collider takes the taps, its surface (built with the content) carries the walkers.
  local terrain = spawn("ground")
  if not terrain then return end
  Helper.tTerrainGeometry_ = terrain
  -- The tap marker of the ground (a bare object here: the demo has no marker model).
  local marker = GameObject.New("TerrainClick")
  marker:SetActive(false)
  terrain:GetComponent("TerrainMeshComp").effect_ = marker
  if NavMesh.LoadActive("ground") then
    local ok = NavMesh.SamplePosition(Vector3.New(0, 1, 0), 2, NavMesh.AllAreas)
    say("battle: ground navigation surface active (sample at origin: %s)", tostring(ok))
  end

  -- The main camera, before the hero: the hero's set-up puts the follow camera on it.
  camera = GameObject.New("Main Camera")
  camera.tag = "MainCamera"
  camera:AddComponent("Camera")
  -- Straight above the hero (the follow camera's default orbit), looking down.
  camera.transform.position = Vector3.New(0, 16, 0)
  camera.transform.eulerAngles = Vector3.New(90, 0, 0)

  hero = spawn("hero")
  if not hero then return end
  Helper.Hero = hero
  heroAsm = hero:GetComponent("AvartarStateManager")
  heroNav = hero:GetComponent("NavigationComp")
  weaponBone = hero.transform:Find(WEAPON_BONE)
  follow = camera:GetComponent("CameraController")
  if follow then
    follow.target_ = hero.transform
    follow:OnEnable()
    say("battle: camera follows %s", hero.name)
  end
  local p = hero.transform.position
  say("battle: hero %s (tag %s) stands at (%.1f, %.1f)", hero.name, hero.tag, p.x, p.z)

  addMonster(1001, "wolf")
  addMonster(1002, "goblin")
  local cam = Camera.main
  if cam then
    local s = cam:WorldToScreenPoint(Vector3.New(3, 0, 4.5))
    say("battle: the ground point (3.0, 4.5) is at screen (%d, %d)", math.floor(s.x + 0.5), math.floor(s.y + 0.5))
  end
end

-- The terrain's tap handler hands over the walkable point under the tap.
HeroController = HeroController or {}
function HeroController.OnClickTerrain(point)
  if not heroNav then return end
  say("battle: tap on the ground at (%.1f, %.1f): the hero walks there", point.x, point.z)
  if heroNav:SetNavDestination(point, false) then walking = true end
end

-- The game server's AI messages for the monsters.
function BattleDemo.OnServerMessage(name, msg)
  local uid = tonumber(msg.EntityUID)
  local m = uid and monsters[uid]
  if name == "SC_AI_POSITION" and m and not m.dead then
    m.nav:SetNavDestination(Vector3.New(msg.DestX or 0, 0, msg.DestZ or 0), false)
    say("battle: %s walks to its server position (%.1f, %.1f)", m.name, msg.DestX or 0, msg.DestZ or 0)
  elseif name == "SC_AI_RUN" and m and not m.dead then
    if m.nav:SetNavDestination(Vector3.New(msg.DestX or 0, 0, msg.DestZ or 0), false) then
      say("battle: %s runs to (%.1f, %.1f)", m.name, msg.DestX or 0, msg.DestZ or 0)
    end
  elseif name == "SC_AI_ATTACK" and hero then
    -- The server's attacker has no body in this scene: the living monster nearest the hero uses
    -- the server's monster skill on the hero.
    local best, bestDistance
    local hp = hero.transform.position
    for _, other in pairs(monsters) do
      if not other.dead then
        local op = other.go.transform.position
        local d = (op.x - hp.x) ^ 2 + (op.z - hp.z) ^ 2
        if not best or d < bestDistance then best, bestDistance = other, d end
      end
    end
    if best then
      best.asm:ApplySkillID(MONSTER_SKILL, msg.Level or 1, msg.Orientation or 0, hero.transform)
      say("battle: %s uses the server's skill %d on the hero", best.name, MONSTER_SKILL)
    end
  end
end

local function fmtColor(c)
  return string.format("(%.1f, %.1f, %.1f, %.1f)", c.r, c.g, c.b, c.a)
end

-- The hit flash: the body's "Custom/TextureColor" material gets an added colour for a moment.
local function flashMonster(m)
  local body = m.go.transform:Find("Body")
  local renderer = body and body.gameObject:GetComponent("SkinnedMeshRenderer")
  if not renderer then return end
  local flash = m.go:GetComponent("ShaderColorChange")
  if not flash then
    -- Switched on as it is added: that is the first flash.
    flash = m.go:AddComponent("ShaderColorChange")
    flash.mMaxLife = 0.15
  else
    flash.enabled = false
    flash.enabled = true
  end
  local c = renderer.material:GetColor("_ColorAddictive")
  say("battle: %s flashes: _ColorAddictive %s for %.2f s", m.name, fmtColor(c), flash.mMaxLife)
  flashes[m] = {m = m, flash = flash, renderer = renderer}
end

local function stepFlashes()
  for m, f in pairs(flashes) do
    if not f.flash.enabled then
      flashes[m] = nil
      say("battle: %s flash over: _ColorAddictive back to %s", m.name,
        fmtColor(f.renderer.material:GetColor("_ColorAddictive")))
    end
  end
end

local function distance(a, b)
  return math.sqrt((a.x - b.x) ^ 2 + (a.y - b.y) ^ 2 + (a.z - b.z) ^ 2)
end

-- The first combo's effect, spawned by the action state at the hero's root, is handed to the
-- weapon bone: its controller follows the bone until its lifetime sends it back to the pool.
local function stepWeaponEffect()
  if weaponFxPending then
    weaponFxPending = false
    local fx = GameObject.Find("hero_pg1")
    local control = fx and fx:GetComponent("ParticleSystemControler")
    if control and weaponBone then
      control.Parent = weaponBone
      weaponFx = {go = fx, name = fx.name, at = Time.time, life = control.lifeTime, gap = 0}
      local b = weaponBone.position
      say("battle: attack effect %s out of the \"skillfx\" pool follows the weapon bone %s at (%.1f, %.1f, %.1f)",
        fx.name, WEAPON_BONE, b.x, b.y, b.z)
    end
  elseif weaponFx then
    local fx = weaponFx.go
    if not fx.activeSelf then
      say("battle: attack effect %s went back to the \"skillfx\" pool after %.1f s (lifetime %.1f s), %.2f from the bone",
        weaponFx.name, Time.time - weaponFx.at, weaponFx.life, weaponFx.gap)
      weaponFx = nil
    else
      -- The controller moves it in the late update: compare with the bone each frame.
      weaponFx.gap = math.max(weaponFx.gap, distance(fx.transform.position, weaponBone.position))
    end
  end
end

-- A homing bolt from the weapon to the goblin; the impact effect comes from the "skillfx" pool.
local function launchBolt(m)
  local template = HotResManager.ReadFx("hero_pg2")
  if not template or not weaponBone then return end
  local go = template:Instantiate()
  go.name = "SpearBolt"
  -- Not a pooled effect: it must not expire in flight; it goes when it lands.
  go:GetComponent("ParticleSystemControler").lifeTime = -1
  go.transform.position = weaponBone.position
  local follow = go:AddComponent("FollowEffectComp")
  follow:Init(m.go.transform, 6, 0.6, 4)
  -- Init clears these.
  follow.explodeEffectName = "hit02"
  follow.isHighPriority = true
  bolt = {go = go, follow = follow, target = m, at = Time.time}
  local p = go.transform.position
  say("battle: homing bolt leaves the weapon at (%.1f, %.1f, %.1f) toward %s (speed %.0f)", p.x, p.y, p.z, m.name,
    follow.speed)
end

local function stepBolt()
  if not bolt or bolt.follow.speed ~= 0 then return end
  -- The flight is over (the component clears its settings when it lands).
  local p = bolt.go.transform.position
  local tp = bolt.target.go.transform.position
  say("battle: homing bolt reached %s at (%.1f, %.1f) after %.1f s (%.1f away)", bolt.target.name, p.x, p.z,
    Time.time - bolt.at, math.sqrt((p.x - tp.x) ^ 2 + (p.z - tp.z) ^ 2))
  local impact = GameObject.Find("hit02")
  if impact and impact.activeSelf then
    local ip = impact.transform.position
    say("battle: impact effect %s out of the \"skillfx\" pool at (%.1f, %.1f)", impact.name, ip.x, ip.z)
  end
  flashMonster(bolt.target)
  GameObject.Destroy(bolt.go)
  bolt = nil
  stickAt = Time.time + 0.5
end

-- The stick: held for a moment, the hero walks in its direction, then it is let go. Each renewed
-- destination is sent to the game server, so the walk waits until the connection that the server
-- drops has come back.
local net = Premier.Instance:GetNetwork()
local wasOnline, reconnected = false, false
local function stepStick()
  local online = net:IsConnected()
  if online and not wasOnline and stickAt then reconnected = true end
  wasOnline = online
  if stickDone or not stickAt or Time.time < stickAt or not reconnected or walking then return end
  if not stick then
    local len = math.sqrt(0.6 ^ 2 + 0.8 ^ 2)
    stick = {dx = 0.6 / len, dz = -0.8 / len, untilTime = Time.time + STICK_SECONDS, from = hero.transform.position,
             frames = 0}
    say("battle: stick held (%.1f, %.1f): the hero walks from (%.1f, %.1f)", stick.dx, stick.dz, stick.from.x,
      stick.from.z)
  end
  if Time.time < stick.untilTime then
    heroNav:SetNavDirection(Vector3.New(stick.dx, 0, stick.dz), true)
    stick.frames = stick.frames + 1
  else
    heroNav:Stop()
    stickDone = true
    local p = hero.transform.position
    say("battle: stick let go after %.1f s (%d run destinations sent): the hero stopped at (%.1f, %.1f), %.1f walked",
      STICK_SECONDS, stick.frames, p.x, p.z, math.sqrt((p.x - stick.from.x) ^ 2 + (p.z - stick.from.z) ^ 2))
  end
end

local function hitMonster(m, skill)
  if m.dead then return end
  flashMonster(m)
  m.hits = m.hits + 1
  if m.hits >= WOLF_HIT_POINTS then
    m.dead = true
    local dying = m.asm:GotoState(eAS.eAS_Die)
    say("battle: %s died after %d hits (die state: %s)", m.name, m.hits, tostring(dying))
  else
    m.asm:GotoBeHit(skill)
    say("battle: %s hit by skill %d (%d/%d)", m.name, skill, m.hits, WOLF_HIT_POINTS)
  end
end

-- The fight, step by step, after the hero has arrived: the wolf bites, the hero takes the hit,
-- then chains combos on the wolf until it dies; then the goblin closes in.
local fight = nil            -- nil, "bite", "combo", "over"
local fightAt = 0

local function shakeCamera()
  local shake = hero:GetComponent("ShakeCameraSphereComp")
  if not shake then return end
  shake.range_ = 0.05
  shake.time_ = 0.3
  -- A shake starts on each enable.
  shake.enabled = false
  shake.enabled = true
  shakes = shakes + 1
end

function BattleDemo.Update()
  if not started then
    started = true
    build()
  end
  if not hero then return end
  if walking and heroNav:HasArrived() then
    walking = false
    local p = hero.transform.position
    say("battle: hero arrived at (%.1f, %.1f)", p.x, p.z)
    local wolf = monsters[1001]
    if wolf and not wolf.dead and not fight then
      wolf.asm:ApplySkillID(MONSTER_SKILL, 1, 0, hero.transform)
      say("battle: %s uses skill %d (Bite) on the hero", wolf.name, MONSTER_SKILL)
      fight, fightAt = "bite", Time.time + 0.4
    end
  end

  if fight == "bite" and Time.time >= fightAt then
    heroAsm:GotoBeHit(MONSTER_SKILL)
    say("battle: hero hit by skill %d", MONSTER_SKILL)
    table.insert(pendingEffects, {"hit01", "fx"})
    fight, fightAt = "combo", Time.time + 0.6
    comboTarget = monsters[1001]
  end

  -- Combo presses while the wolf lives; each new combo stage lands a hit and shakes the camera.
  if fight == "combo" and comboTarget and Time.time >= fightAt and Time.time >= nextPress then
    nextPress = Time.time + 0.25
    if comboTarget.dead then
      comboTarget = nil
      fight = "over"
      say("battle: combo chain over")
      local goblin = monsters[1002]
      if goblin and not goblin.dead then
        local p = hero.transform.position
        goblin.nav:SetNavDestination(Vector3.New(p.x - 1.5, 0, p.z), false)
        say("battle: %s closes in on the hero", goblin.name)
        boltAt = Time.time + 0.3
      end
    else
      heroAsm:OnApplyCombo(comboTarget.go.transform)
    end
  end
  if boltAt and Time.time >= boltAt then
    boltAt = nil
    local goblin = monsters[1002]
    if goblin and not goblin.dead then launchBolt(goblin) end
  end
  stepBolt()
  stepFlashes()
  stepStick()
  stepWeaponEffect()
  for _, e in ipairs(pendingEffects) do
    local fx = GameObject.Find(e[1])
    if fx and fx.activeSelf then say("battle: effect %s out of the \"%s\" pool", e[1], e[2]) end
  end
  pendingEffects = {}
  local state = heroAsm.current_state_
  if state ~= lastState then
    lastState = state
    local skill = comboSkill(state)
    if skill and comboTarget then
      say("battle: hero combo stage %d (skill %d)", skill - 1000, skill)
      table.insert(pendingEffects, {comboEffects[skill], "skillfx"})
      if skill == 1001 and not weaponFxUsed then weaponFxPending, weaponFxUsed = true, true end
      shakeCamera()
      hitMonster(comboTarget, skill)
    end
  end
end

function BattleDemo.Report()
  if not hero then return end
  local cp = camera.transform.position
  local hp = hero.transform.position
  say("battle: camera at (%.1f, %.1f, %.1f) following the hero at (%.1f, %.1f), %d shakes", cp.x, cp.y, cp.z,
    hp.x, hp.z, shakes)
end

return BattleDemo
