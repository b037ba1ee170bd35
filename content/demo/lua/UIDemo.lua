-- The demo's UI: a notice board whose rich label carries a shop link, and a paged list swiped by
-- the scripted touches of content/demo/input.json. Laid out on a 1280x720 screen (one virtual pixel
-- per screen pixel) away from the ground tap at (725, 434): the board at the bottom left, the list
-- along the top.
UIDemo = UIDemo or {}

local function say(fmt, ...)
  print("[demo] ui: " .. string.format(fmt, ...))
end

-- The rich label's formatter and link handler: "{text|kind:value}" becomes a link.
UIRichText = UIRichText or {}
function UIRichText.ParseRichTag(s)
  return (string.gsub(s, "{(.-)|(.-)}", "[url=%2]%1[/url]"))
end
function UIRichText.OnClickRichTextUrl(label, kind, value)
  say("notice link clicked: kind %q, value %q (label \"%s\")", kind, value, label.text)
end

local PAGE_WIDTH = 432
local PAGES = 3

local function child(name, parent, x, y)
  local go = GameObject.New(name)
  go.transform:SetParent(parent.transform)
  go.transform.localPosition = Vector3.New(x or 0, y or 0, 0)
  return go
end
UIDemo.child = child

local function buildNotice(root)
  local board = child("NoticeBoard", root, -440, -260)  -- screen centre (200, 100)
  local panel = board:AddComponent("UIPanel")
  panel.depth = 10
  local go = child("NoticeLabel", board)
  local label = go:AddComponent("UILabelRich")
  label.width = 300
  label.height = 40
  label.fontSize = 20  -- 10 pixels a character from the top left, screen (50, 120)
  label.text = "Sale! Visit {the shop|shop:12} today"
  say("notice board: %s", label.text)
end

local function buildList(root)
  -- The view must carry its panel and scroll view (and sit where it rests) before the pager wakes.
  local view = child("PagedList", root, 0, 260)  -- screen centre (640, 620), 100 high
  local panel = view:AddComponent("UIPanel")
  panel.depth = 11
  -- A panel cuts its children to clipSize only while it clips: one page shows at a time.
  panel.clipping = UIPanel.Clipping.SoftClip
  panel.clipSize = Vector2.New(PAGE_WIDTH, 100)
  local scroll = view:AddComponent("UIScrollView")
  scroll.movement = UIScrollView.Movement.Horizontal
  for page = 1, PAGES do
    local item = child("Page" .. page, view, (page - 1) * PAGE_WIDTH, 0)
    local sprite = item:AddComponent("UISprite")
    sprite.spriteName = "page_bg"
    sprite:SetDimensions(PAGE_WIDTH, 100)
    item:AddComponent("UIDragScrollView")
    for row = 1, 2 do
      local entry = child("Item" .. row, item, 0, 35 - (row - 1) * 40)
      local text = entry:AddComponent("UILabel")
      text:SetDimensions(PAGE_WIDTH - 20, 24)  -- a line of the 20-pixel font
      text.text = string.format("page %d, item %d", page, (page - 1) * 2 + row)
    end
  end
  local pager = view:AddComponent("UIDragPageScrollView")
  pager.mMinPage = 1
  pager.mMaxPage = PAGES
  pager.mPageWidth = PAGE_WIDTH
  pager.mTriggerDistance = 50
  pager.onPageChange = function(page)
    say("paged list turned to page %d of %d", page, PAGES)
    -- A turn springs the panel to the page; report where it comes to rest.
    local spring = view:GetComponent("SpringPanel")
    if spring then
      spring.onFinished = function()
        say("paged list settled on page %d (panel x %.0f)", page, view.transform.localPosition.x)
      end
    end
  end
  UIDemo.view = view
  say("paged list: %d pages of %d pixels, swipes over %d pixels turn a page", PAGES, PAGE_WIDTH,
    pager.mTriggerDistance)
end

function UIDemo.Start()
  local root = GameObject.New("Demo UI Root")
  root:AddComponent("UIRoot").manualHeight = 720
  buildNotice(root)
  buildList(root)
  require("UIKindsDemo"); UIKindsDemo.Start(root)
end
