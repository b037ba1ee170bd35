-- More of the UI toolkit, at the bottom right of the screen (away from the scripted touches): a
-- progress bar that clamps and reports its changes, a grid that sorts its slots by name, a tween
-- that slides a cooling-down badge over half a second and a popup list that reports its choice.
UIKindsDemo = UIKindsDemo or {}

local function say(fmt, ...)
  print("[demo] ui: " .. string.format(fmt, ...))
end

local child = UIDemo.child  -- a new object at (x, y) under parent

local function buildBar(area)
  local go = child("LoadBar", area, 0, 60)
  local bar = go:AddComponent("UIProgressBar")
  bar:SetDimensions(200, 16)
  -- The bar shows itself through its widgets: a dark track and a green fill over it.
  local back = child("Track", go):AddComponent("UISprite")
  back:SetDimensions(200, 16)
  back.color = Color.New(0.1, 0.1, 0.12, 1)
  bar.backgroundWidget = back
  local fill = child("Fill", go):AddComponent("UISprite")
  fill:SetDimensions(200, 16)
  fill.depth = 1
  fill.color = Color.New(0.35, 0.8, 0.4, 1)
  fill.type = UIBasicSprite.Type.Filled
  bar.foregroundWidget = fill
  EventDelegate.Add(bar.onChange, function()
    say("progress bar at %.2f (fill %.2f)", UIProgressBar.current.value, fill.fillAmount)
  end)
  bar.value = 0.4
  bar.value = 1.3  -- clamps to a full bar
end

local function buildGrid(area)
  local go = child("Slots", area, -60, 0)
  local grid = go:AddComponent("UIGrid")
  grid.cellWidth = 60
  grid.cellHeight = 40
  grid.maxPerLine = 3
  grid.sorting = UIGrid.Sorting.Alphabetic
  for _, n in ipairs({"slot4", "slot2", "slot5", "slot1", "slot3"}) do
    child(n, go):AddComponent("UISprite"):SetDimensions(50, 30)
  end
  grid.onReposition = function()
    local placed = {}
    for i, t in ipairs(grid:GetChildList()) do
      local p = t.localPosition
      placed[i] = string.format("%s(%g,%g)", t.gameObject.name, p.x, p.y)
    end
    say("grid laid out %s", table.concat(placed, " "))
  end  -- the grid lays out when it starts, on the next frame
end

local function buildTween(area)
  local badge = child("Badge", area, 0, -60)
  -- A skill icon cooling down: three quarters of it swept round from twelve o'clock.
  local icon = badge:AddComponent("UISprite")
  icon:SetDimensions(40, 40)
  icon.color = Color.New(0.85, 0.6, 0.2, 1)
  icon.type = UIBasicSprite.Type.Filled
  icon.fillDirection = UIBasicSprite.FillDirection.Radial360
  icon.fillAmount = 0.75
  local tween = TweenPosition.Begin(badge, 0.5, Vector3.New(100, -60, 0))
  tween.method = UITweener.Method.EaseOut
  say("badge tween: x %d to %d over %.1f s (ease out)", math.floor(tween.from.x + 0.5), math.floor(tween.to.x + 0.5), tween.duration)
  EventDelegate.Add(tween.onFinished, function()
    say("badge tween finished at x %d", math.floor(badge.transform.localPosition.x + 0.5))
  end, true)
end

local function buildPopup(area)
  local list = child("Quality", area, -260, 20):AddComponent("UIPopupList")
  for _, q in ipairs({"low", "medium", "high"}) do list:AddItem(q) end
  local caption = child("Caption", list.gameObject, 6, -2):AddComponent("UILabel")
  caption.pivot = UIWidget.Pivot.TopLeft
  caption:SetDimensions(100, 22)
  caption.fontSize = 18
  caption.text = "quality"
  EventDelegate.Add(list.onChange, function()
    say("popup list chose %q", UIPopupList.current.value)
    caption.text = "quality: " .. UIPopupList.current.value
  end)
  -- The list hangs under its button; once a choice is made it opens again for the pictures.
  local button = list.gameObject:AddComponent("UISprite")
  button.pivot = UIWidget.Pivot.TopLeft
  button:SetDimensions(110, 24)
  list.fontSize = 18
  list:Show()
  list:Select(2)
  list:Show()
end

function UIKindsDemo.Start(root)
  local area = child("ToolkitKinds", root, 440, -200)  -- screen centre (1080, 160)
  area:AddComponent("UIPanel").depth = 12
  buildBar(area)
  buildGrid(area)
  buildTween(area)
  buildPopup(area)
end
