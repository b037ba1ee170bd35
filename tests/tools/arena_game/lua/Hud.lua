-- The heads-up display: a title label, a countdown bar and a title that slides in.
Hud = {}
local bar, label

function Hud.Show()
  local hud = GameObject.Instantiate(HotResManager.ReadModel("Prefab/hero/hud"))
  label = hud.transform:Find("Title"):GetComponent("UILabel")
  bar = hud.transform:Find("Countdown"):GetComponent("UIProgressBar")
  label.text = "Arena of " .. GameLuaAPI.Uid
  print("[game] label says " .. label.text)
  local tween = TweenPosition.Begin(label.gameObject, 0.5, Vector3.New(0, 200, 0))
  EventDelegate.Add(tween.onFinished, function()
    local p = label.transform.localPosition
    print(string.format("[game] title in place at %.1f,%.1f,%.1f", p.x, p.y, p.z))
  end)
end

function Hud.SetProgress(v) bar.value = v end
function Hud.Progress() return bar.value end
