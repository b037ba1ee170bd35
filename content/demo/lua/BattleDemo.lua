-- The demo's battle scene: a ground with its navigation surface, the follow camera trailing the
-- hero, the hero who walks where the tap lands and fights, and two monsters that walk and attack
-- as the game server's AI messages say. The action state machines play the attacks; the clips'
-- hit events report each hit through AIModule.Hit, and this script (the game rules) decides what
-- it does: damage, a hit reaction, a knock-down or a death. The player's stand-in below only
-- presses buttons: the attack button on the wolf, then a charge (a dash) at the goblin.
-- Around the fight: an attack effect rides the weapon bone, a homing bolt hits the goblin, and
-- the hero walks by a stick direction for a moment at the end.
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

local HIT_POINTS = {[1001] = 4, [1002] = 3}  -- hits the wolf and the goblin take before they die
local HERO_HIT_POINTS = 500
local MONSTER_DAMAGE = {[5001] = 35, [5002] = 50}
local BODY_REACH = 1.0       -- added to a skill's length: the bodies' own size
local CHARGE = 1011          -- the hero's first vocation attack, the one that knocks down

local hero, heroAsm, heroNav, heroHp
local camera, follow
local monsters = {}          -- by server entity id: {uid, go, asm, nav, name, hp, dead, state}
local byUid = {}             -- script entity id (text) -> character record, the hero included
local walking = false
local target                 -- the monster the player fights: AIModule.GetTargetTransform answers it
local targetAsks = 0         -- how often the engine asked for the hero's target
local nextPress = 0
local shakes = 0
local stats = {hits = 0, misses = 0, deaths = {}, knockdowns = 0, dashes = 0, heroHits = 0}

local WEAPON_BONE = "Bip001 Prop1"  -- the hero template's weapon bone
local weaponBone
local weaponFx                -- {go, name, at, life, gap}; false once it is over
local weaponFxSeen = false
local bolt                    -- the homing projectile in flight: {go, follow, target, at}
local boltDone = false
local flashes = {}            -- monsters whose hit flash is on: {m, flash, renderer}
local dying = {}              -- monsters whose death sound is awaited
local stick                   -- the stick walk: {dx, dz, untilTime, from, frames}
local stickDone = false
local STICK_SECONDS = 1.5
local charge                  -- the charge at the goblin: {m, at, from}
local fightOver = false

local stateNames = {}
for k, v in pairs(eAS) do stateNames[v] = k end

local function spawn(name)
  local template = HotResManager.ReadModel("demo/" .. name)
  if not template then
    LogCenter.LogWarning("BattleDemo: no template demo/" .. name)
    return nil
  end
  return template:Instantiate()
end

local function flat(a, b)
  return math.sqrt((a.x - b.x) ^ 2 + (a.z - b.z) ^ 2)
end

local function addMonster(uid, name)
  local go = spawn(name)
  if not go then return end
  local m = {uid = uid, go = go, asm = go:GetComponent("AvartarStateManager"), nav = go:GetComponent("NavigationComp"),
             name = go.name, hp = HIT_POINTS[uid], dead = false}
  monsters[uid] = m
  byUid[tostring(uid)] = m
  local p = go.transform.position
  say("battle: %s (entity %d, tag %s) stands at (%.1f, %.1f)", go.name, uid, go.tag, p.x, p.z)
end

-- The dash of the charge comes from the skill's key frames (distance and speed of its first dash).
local dashDistance, dashSeconds = 4, 4 / 12
local function readKeyFrames()
  local data = HotResManager.ReadPb("SkillKeyFrames")
  local ok, frames = pcall(pb.decode, "Misc.SkillKeyFrames", data)
  if not ok or not frames then return end
  for _, item in ipairs(frames.items or {}) do
    if item.ID == CHARGE and item.animations and item.animations[1] then
      local a = item.animations[1]
      if a.dashDistance and a.dashDistance[1] and a.dashSpeed and a.dashSpeed[1] and a.dashSpeed[1] > 0 then
        dashDistance, dashSeconds = a.dashDistance[1], a.dashDistance[1] / a.dashSpeed[1]
      end
    end
  end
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
  -- Sounds are heard from the camera: the hero's steps, swings, hits and deaths.
  camera:AddComponent("AudioListener")
  Helper.strHeroWalkStepSound = "footstep"
  -- Behind the hero (who faces +z) and above it, looking at it.
  camera.transform.position = Vector3.New(0, 8, -10)
  camera.transform:LookAt(Vector3.New(0, 0, 0))

  hero = spawn("hero")
  if not hero then return end
  Helper.Hero = hero
  heroAsm = hero:GetComponent("AvartarStateManager")
  heroNav = hero:GetComponent("NavigationComp")
  heroHp = HERO_HIT_POINTS
  byUid["1"] = {hero = true, go = hero, asm = heroAsm, name = hero.name}
  weaponBone = hero.transform:Find(WEAPON_BONE)
  follow = camera:GetComponent("CameraController")
  if follow then
    follow.target_ = hero.transform
    -- Follow mode: the camera trails the hero at a tilt and swings behind it when it turns.
    follow.followCamAngle = 25
    follow.followCamDistance = 14
    follow.followCamSpeed = 0.04
    follow.IsFollow = true
    follow:OnEnable()
    say("battle: camera follows %s (follow mode, %.0f degrees above, %.0f away)", hero.name, follow.followCamAngle,
      follow.followCamDistance)
  end
  local p = hero.transform.position
  say("battle: hero %s (tag %s) stands at (%.1f, %.1f)", hero.name, hero.tag, p.x, p.z)

  addMonster(1001, "wolf")
  addMonster(1002, "goblin")
  readKeyFrames()
end

-- The terrain's tap handler hands over the walkable point under the tap.
HeroController = HeroController or {}
function HeroController.OnClickTerrain(point)
  if not heroNav then return end
  say("battle: tap on the ground at (%.1f, %.1f): the hero walks there", point.x, point.z)
  if heroNav:SetNavDestination(point, false) then walking = true end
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

-- The angle between a character's forward direction and the direction to another, on the ground.
local function facingOff(go, other)
  local f = go.transform.forward
  local a, b = go.transform.position, other.transform.position
  local dx, dz = b.x - a.x, b.z - a.z
  local len = math.sqrt(dx * dx + dz * dz) * math.sqrt(f.x * f.x + f.z * f.z)
  if len < 1e-6 then return 0 end
  local c = math.max(-1, math.min(1, (f.x * dx + f.z * dz) / len))
  return math.deg(math.acos(c))
end

-- What a landed hit does to a monster: the rules of the game, on the engine's hit report.
local function strikeMonster(m, skill)
  m.hp = m.hp - 1
  flashMonster(m)
  if m.hp <= 0 then
    m.dead = true
    local entered = m.asm:GotoState(eAS.eAS_Die)
    dying[m] = Time.time
    stats.deaths[#stats.deaths + 1] = m.name
    return string.format("%s dies (die state: %s)", m.name, tostring(entered))
  end
  if skill.ID == CHARGE then
    local down = m.asm:GotoState(eAS.eAS_KnockDown)
    if down then stats.knockdowns = stats.knockdowns + 1 end
    return string.format("%s is knocked down (%s), %d of %d left", m.name, tostring(down), m.hp, HIT_POINTS[m.uid])
  end
  local reacts = m.asm:GotoBeHit(skill.ID)
  return string.format("%s %s, %d of %d left", m.name, reacts and "flinches" or "keeps on (hit effect only)", m.hp,
    HIT_POINTS[m.uid])
end

-- The engine's hit report: the attacker's clip reached its hit event. Hit detection and damage
-- are the scripts' part: the victim must stand within the skill's reach.
AIModule = AIModule or {}
function AIModule.GetTargetTransform()
  targetAsks = targetAsks + 1
  return target and not target.dead and target.go.transform or nil
end

function AIModule.Hit(uid)
  local attacker = byUid[uid]
  if not attacker or not hero then return end
  local skill = attacker.asm:GetSkillItem()
  if not skill then return end
  local victim
  if attacker.hero then
    victim = target
  elseif not attacker.dead then
    victim = byUid["1"]
  end
  if not victim or victim.dead then return end
  local distance = flat(attacker.go.transform.position, victim.go.transform.position)
  local reach = (skill.DamageParameter3 or 0) + BODY_REACH
  local clip = stateNames[attacker.asm.current_state_] or "?"
  if distance > reach then
    stats.misses = stats.misses + 1
    say("hit: %s's %s (skill %d, %s) misses %s: %.1f away, reach %.1f", attacker.name, skill.Name, skill.ID, clip,
      victim.name, distance, reach)
    return
  end
  stats.hits = stats.hits + 1
  local outcome
  if victim.hero then
    local damage = MONSTER_DAMAGE[skill.ID] or 10
    heroHp = heroHp - damage
    stats.heroHits = stats.heroHits + 1
    local reacts = heroAsm:GotoBeHit(skill.ID)
    outcome = string.format("Hero loses %d (%d left) and %s", damage, heroHp,
      reacts and "flinches" or "keeps on (hit effect only)")
  else
    outcome = strikeMonster(victim, skill)
  end
  say("hit: %s's %s (skill %d, %s) hits %s at %.1f, facing it within %.0f degrees: %s", attacker.name, skill.Name,
    skill.ID, clip, victim.name, distance, facingOff(attacker.go, victim.go), outcome)
end

-- A death: the die state plays its clip, whose event plays the death sound on the body's source.
local function stepDeaths()
  for m, at in pairs(dying) do
    local source = m.go:GetComponent("AudioSource")
    local clip = source and source.clip
    if source and source.isPlaying and clip and clip.name ~= "" then
      say("battle: %s plays its die animation (state %s), death sound %s (%.1f s)", m.name,
        stateNames[m.asm.current_state_] or "?", clip.name, clip.length)
      dying[m] = nil
    elseif Time.time - at > 1.0 then
      say("battle: %s plays its die animation (state %s), no death sound", m.name,
        stateNames[m.asm.current_state_] or "?")
      dying[m] = nil
    end
  end
end

-- The game server's AI messages for the monsters.
function BattleDemo.OnServerMessage(name, msg)
  local uid = tonumber(msg.EntityUID)
  local m = uid and monsters[uid]
  if not m or m.dead then return end
  if name == "SC_AI_POSITION" then
    m.nav:SetNavDestination(Vector3.New(msg.DestX or 0, 0, msg.DestZ or 0), false)
    say("battle: %s walks to its server position (%.1f, %.1f)", m.name, msg.DestX or 0, msg.DestZ or 0)
  elseif name == "SC_AI_RUN" then
    if m.nav:SetNavDestination(Vector3.New(msg.DestX or 0, 0, msg.DestZ or 0), false) then
      say("battle: %s runs to (%.1f, %.1f)", m.name, msg.DestX or 0, msg.DestZ or 0)
    end
  elseif name == "SC_AI_ATTACK" and hero then
    -- The server's skill goes into the monster's command queue, aimed at the hero.
    m.asm:ApplySkillID(msg.Id or 0, msg.Level or 1, msg.Orientation or 0, hero.transform)
    say("battle: %s is told to use skill %d on the hero", m.name, msg.Id or 0)
  end
end

-- Monsters' state changes, as the state machines make them.
local function stepMonsterStates()
  for _, m in pairs(monsters) do
    local state = m.asm.current_state_
    if state ~= m.state then
      if state == eAS.eAS_GeneralAttack then
        local skill = m.asm:GetSkillItem()
        say("battle: %s starts its %s (skill %d)", m.name, skill and skill.Name or "?", skill and skill.ID or 0)
      elseif m.state == eAS.eAS_KnockDown then
        say("battle: %s gets up (%s)", m.name, stateNames[state] or "?")
      end
      m.state = state
    end
  end
end

-- The first combo's effect, spawned by the action state at the hero's root, is handed to the
-- weapon bone: its controller follows the bone until its lifetime sends it back to the pool.
local function stepWeaponEffect()
  if not weaponFx then
    if weaponFx == false then return end
    local fx = GameObject.Find("hero_pg1")
    local control = fx and fx.activeSelf and fx:GetComponent("ParticleSystemControler")
    -- Taken over on the frame after the one it came out of the pool, once it sits at the root.
    if control and not weaponFxSeen then
      weaponFxSeen = true
    elseif control and weaponBone then
      control.Parent = weaponBone
      weaponFx = {go = fx, name = fx.name, at = Time.time, life = control.lifeTime, gap = 0}
      local b = weaponBone.position
      say("battle: attack effect %s out of the \"skillfx\" pool follows the weapon bone %s at (%.1f, %.1f, %.1f)",
        fx.name, WEAPON_BONE, b.x, b.y, b.z)
    end
  else
    local fx = weaponFx.go
    if not fx.activeSelf then
      say("battle: attack effect %s went back to the \"skillfx\" pool after %.1f s (lifetime %.1f s), %.2f from the bone",
        weaponFx.name, Time.time - weaponFx.at, weaponFx.life, weaponFx.gap)
      weaponFx = false
    else
      -- The controller moves it in the late update: compare with the bone each frame.
      local a, b = fx.transform.position, weaponBone.position
      weaponFx.gap = math.max(weaponFx.gap, math.sqrt((a.x - b.x) ^ 2 + (a.y - b.y) ^ 2 + (a.z - b.z) ^ 2))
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
  local homing = go:AddComponent("FollowEffectComp")
  homing:Init(m.go.transform, 6, 0.6, 4)
  -- Init clears these.
  homing.explodeEffectName = "hit02"
  homing.isHighPriority = true
  bolt = {go = go, follow = homing, target = m, at = Time.time}
  local p = go.transform.position
  say("battle: homing bolt leaves the weapon at (%.1f, %.1f, %.1f) toward %s (speed %.0f)", p.x, p.y, p.z, m.name,
    homing.speed)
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
end

-- The stick: held for a moment, the hero walks in its direction, then it is let go. Each renewed
-- destination is sent to the game server, so the walk waits for a live connection.
local net = Premier.Instance:GetNetwork()
local function stepStick()
  if stickDone or not fightOver or not net:IsConnected() or walking then return end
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

-- The player's stand-in: it only presses buttons, as a player would.
local lastHeroState
local function stepPlayer()
  local wolf, goblin = monsters[1001], monsters[1002]
  local state = heroAsm.current_state_
  if state ~= lastHeroState then
    lastHeroState = state
    if state >= eAS.eAS_Combo1 and state <= eAS.eAS_VocationAttack4 then
      local skill = heroAsm:GetSkillItem()
      say("battle: hero enters %s (skill %d, %s)", stateNames[state], skill and skill.ID or 0, skill and skill.Name or "?")
      if state == eAS.eAS_Combo3 then shakeCamera() end
    end
  end
  if walking or Time.time < nextPress then return end

  -- The wolf first: the attack button while it lives and is in reach of the combo.
  if wolf and not wolf.dead then
    if flat(hero.transform.position, wolf.go.transform.position) < 4 then
      target = wolf
      nextPress = Time.time + 0.25
      heroAsm:OnApplyCombo(wolf.go.transform)
    end
    return
  end
  if wolf and target == wolf then
    target = nil
    say("battle: the wolf is down; the combo chain stops")
    if goblin and not goblin.dead and not boltDone then
      boltDone = true
      launchBolt(goblin)
    end
  end
  if not goblin or goblin.dead then
    if not fightOver and wolf and wolf.dead then
      fightOver = true
      say("battle: the fight is over")
    end
    return
  end

  -- The goblin: once it stands near, a charge at it with a dash, then the attack button.
  local d = flat(hero.transform.position, goblin.go.transform.position)
  if not charge then
    if d < 8 and goblin.asm.current_state_ ~= eAS.eAS_Run and heroAsm:IsStand() then
      target = goblin
      local off = facingOff(hero, goblin.go)
      if heroAsm:OnApplyVocationAttack(goblin.go.transform, eAS.eAS_VocationAttack1) then
        local from, to = hero.transform.position, goblin.go.transform.position
        local len = math.max(d, 1e-3)
        local go = math.min(dashDistance, math.max(0, d - 1.2))
        local dest = Vector3.New(from.x + (to.x - from.x) / len * go, 0, from.z + (to.z - from.z) / len * go)
        heroNav:StartDash(dest, go / dashDistance * dashSeconds)
        stats.dashes = stats.dashes + 1
        charge = {m = goblin, at = Time.time, from = from}
        say("battle: hero charges at %s %.1f away, %.0f degrees off its facing: a dash of %.1f in %.2f s", goblin.name,
          d, off, go, go / dashDistance * dashSeconds)
      end
      nextPress = Time.time + 0.25
    end
    return
  end
  if not charge.landed and not heroNav:IsDashing() then
    charge.landed = true
    local p = hero.transform.position
    say("battle: dash over: the hero moved %.1f to (%.1f, %.1f)", flat(p, charge.from), p.x, p.z)
  end
  if goblin.asm.current_state_ == eAS.eAS_KnockDown or heroAsm.current_state_ == eAS.eAS_VocationAttack1 then return end
  if d < 4 then
    nextPress = Time.time + 0.25
    heroAsm:OnApplyCombo(goblin.go.transform)
  end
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
  end
  stepPlayer()
  stepMonsterStates()
  stepDeaths()
  stepBolt()
  stepFlashes()
  stepStick()
  stepWeaponEffect()
end

-- Where the ground point under the first tap shows on the screen (the tap's place in input.json).
function BattleDemo.ScreenOf(x, z)
  local cam = Camera.main
  if not cam then say("battle: no main camera") return end
  local s = cam:WorldToScreenPoint(Vector3.New(x, 0, z))
  say("battle: the ground point (%.1f, %.1f) is at screen (%d, %d)", x, z, math.floor(s.x + 0.5), math.floor(s.y + 0.5))
end

function BattleDemo.Report()
  if not hero then return end
  local cp = camera.transform.position
  local hp = hero.transform.position
  say("battle: camera at (%.1f, %.1f, %.1f) following the hero at (%.1f, %.1f), pitch %.0f degrees, %d shakes",
    cp.x, cp.y, cp.z, hp.x, hp.z, camera.transform.eulerAngles.x, shakes)
end

-- Lines for the end-of-launch summary.
function BattleDemo.Summary()
  if not hero then return {} end
  local deaths = #stats.deaths > 0 and table.concat(stats.deaths, ", ") or "none"
  return {
    string.format("battle: the clips' hit events reported %d hits, %d missed (%d on the hero, %d HP left)",
      stats.hits, stats.misses, stats.heroHits, heroHp),
    string.format("battle: deaths: %s; knock-downs: %d; dashes: %d; the engine asked for the hero's target %d times",
      deaths, stats.knockdowns, stats.dashes, targetAsks),
  }
end

return BattleDemo
