-- Each case keeps something a script was given, lets its owner go, collects, and uses what it
-- kept. Every case must end in a value or a Lua error; the run happens under a memory checker.
-- BUNDLE is set by the test before this file runs.
local function collect()
  collectgarbage()
  collectgarbage()
end

local function tap(go)
  UIEventListener.Get(go).onClick(go)
end

local cases = {
  { "timer event after its timer is removed", function()
    local m = TimerManager.GetTimerManager()
    local t = m:Add()
    local e = t.eOnTimer
    e:Add(function() end)
    m:Remove(t)
    t = nil
    collect()
    return e.Count
  end },
  { "timer delay event after its timer is removed", function()
    local m = TimerManager.GetTimerManager()
    local t = m:Add()
    local e = t.eOnTimerDelayEnd
    m:Remove(t)
    t = nil
    collect()
    e:Clear()
    return e.Count
  end },
  { "bundle loaded from a file", function()
    local b = AssetBundle.LoadFromFile(BUNDLE)
    collect()
    HotResManager.Pb_ = b
    local same = HotResManager.Pb_ == b
    HotResManager.Pb_ = nil
    local names = #b:GetAllAssetNames()
    b:Unload(false)
    return tostring(b):match("%((%a+)%)") .. " " .. names .. " " .. tostring(same)
  end },
  { "asset after its bundle is unloaded", function()
    local b = AssetBundle.LoadFromFile(BUNDLE)
    local a = b:LoadAsset("note")
    b:Unload(false)
    b = nil
    collect()
    return a.text
  end },
  { "connect notification of a script's own network", function()
    local n = Network.New()
    local d = n.eConnectResult_
    n = nil
    collect()
    d:Add(function() end)
    d:Clear()
    return "kept"
  end },
  { "transform of a destroyed object", function()
    local go = GameObject.New("gone")
    local t = go.transform
    Object.DestroyImmediate(go)
    collect()
    return t.position
  end },
  { "component of a destroyed object", function()
    local go = GameObject.New("gone")
    local s = go:AddComponent("UISpringBack")
    Object.DestroyImmediate(go)
    collect()
    return s.enabled
  end },
  { "notice board after its board is destroyed", function()
    local root = GameObject.New("notice")
    local bg = GameObject.New("BG")
    bg.transform:SetParent(root.transform)
    local guide = GameObject.New("GuideIcon")
    guide.transform:SetParent(root.transform)
    local close = GameObject.New("Close")
    close.transform:SetParent(bg.transform)
    root:AddComponent("UINotice")
    Object.DestroyImmediate(bg)
    tap(guide)
    Object.DestroyImmediate(root)
    return "tapped"
  end },
  { "spring back after its tween is destroyed", function()
    local go = GameObject.New("spring")
    local tween = go:AddComponent("TweenScale")
    go:AddComponent("UISpringBack")
    Object.DestroyImmediate(tween)
    coroutine.step(2)
    Object.DestroyImmediate(go)
    return "stepped"
  end },
  { "attachment after its target is destroyed", function()
    local bone = GameObject.New("bone")
    local fx = GameObject.New("fx")
    local a = fx:AddComponent("AttachComp")
    a.attachTarget = bone.transform
    Object.DestroyImmediate(bone)
    coroutine.step(2)
    Object.DestroyImmediate(fx)
    return "stepped"
  end },
  { "delegate added to a list", function()
    local d = EventDelegate.New(function() end)
    local go = GameObject.New("button")
    local button = go:AddComponent("UIButton")
    local back = EventDelegate.Add(button.onClick, d)
    d = nil
    collect()
    local same = rawequal(back, back)
    Object.DestroyImmediate(go)
    collect()
    return tostring(same)
  end },
}

-- Run as one routine: some cases wait frames for their components to step.
coroutine.start(function()
  for _, case in ipairs(cases) do
    local ok, result = pcall(case[2])
    if ok then
      print("[case] " .. case[1] .. ": value " .. tostring(result))
    else
      print("[case] " .. case[1] .. ": error " .. tostring(result))
    end
  end
  print("[case] done")
end)
