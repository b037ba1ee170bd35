-- More of the engine's kinds, seen from a script: a dancer driven by its animator's parameter
-- (state information read back each step) and a chime played from an audio source.
local KindsDemo = {}

local function say(...)
  print("[demo] " .. string.format(...))
end

local function report(anim, what)
  local info = anim:GetCurrentAnimatorStateInfo(0)
  local name = "?"
  for _, n in ipairs({"stand", "run", "pg1"}) do
    if info:IsName(n) then name = n end
  end
  say("kinds: dancer %s: state %s at %.2f of %.1f s (loop %s), speed parameter %.1f", what, name,
    info.normalizedTime, info.length, tostring(info.loop), anim:GetFloat("speed"))
end

function KindsDemo.Start()
  coroutine.start(function()
    -- The battle scene reads the model bundle (and its controllers) on its first frame.
    coroutine.step(2)
    local dancer = GameObject.New("Dancer")
    dancer.transform.position = Vector3.New(-8, 0, -8)
    local anim = dancer:AddComponent("Animator")
    anim.runtimeAnimatorController = "hero"
    if anim.layerCount == 0 then
      say("kinds: no hero controller loaded")
      return
    end
    report(anim, "made")
    coroutine.wait(0.5)
    report(anim, "after 0.5 s")
    -- The script's rule: a speed above 0.5 runs.
    anim:SetFloat("speed", 3)
    if anim:GetFloat("speed") > 0.5 then anim:Play("run", 0, 0) end
    coroutine.wait(1.0)
    report(anim, "running 1 s")
    anim:CrossFade("pg1", 0.25)
    say("kinds: dancer fades into pg1 (in transition: %s)", tostring(anim:IsInTransition(0)))
    coroutine.wait(0.4)
    report(anim, "attacking")

    -- A chime made by the script: 0.8 s of sound at 22050 Hz.
    local chime = AudioClip.Create("chime", 17640, 1, 22050, false)
    local speaker = dancer:AddComponent("AudioSource")
    speaker.playOnAwake = false
    speaker.clip = chime
    speaker:Play()
    say("kinds: chime of %.1f s playing: %s", chime.length, tostring(speaker.isPlaying))
    coroutine.wait(0.5)
    say("kinds: chime at %.1f s, playing: %s", speaker.time, tostring(speaker.isPlaying))
    coroutine.wait(0.5)
    say("kinds: chime playing after 1 s: %s", tostring(speaker.isPlaying))
  end)
end

return KindsDemo
