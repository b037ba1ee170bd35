-- Coroutines resumed from the frame loop. coroutine.start runs a function as a coroutine at once
-- up to its first wait; the loop driver calls tick once per frame with the game time and the
-- frame count, and every coroutine whose wait is over is resumed, in the order it started
-- waiting. An error ends that coroutine only and is logged with its traceback and the function
-- the coroutine runs.
local create, resume, yield, running, status = coroutine.create, coroutine.resume, coroutine.yield,
  coroutine.running, coroutine.status
local traceback, tostring, pcall, setmetatable, error = debug.traceback, tostring, pcall, setmetatable, error

local M = { time = 0, frame = 0 }
M.log_error = function(message) print(message) end
-- The game time and frame count at this moment; the host points it at its clock, so a wait is
-- measured from when it starts, also before the loop driver's first tick of the frame.
M.now = function() return M.time, M.frame end

local WAIT_TIME, WAIT_FRAMES, WAIT_WWW = 1, 2, 3
local pending = {}
local entries = setmetatable({}, { __mode = "k" })   -- coroutine -> its pending entry
local bodies = setmetatable({}, { __mode = "k" })    -- coroutine -> the function it runs

local function report(co, err)
  M.log_error(traceback(co, tostring(err)), bodies[co])
end

local function run(co, ...)
  local ok, err = resume(co, ...)
  if not ok then report(co, err) end
end

-- Called as a statement (not a tail call), so level 3 is the script that waited.
local function check_inside(co, name)
  if co == nil and running() == nil then
    error(("coroutine.%s called outside a coroutine (start one with coroutine.start)"):format(name), 3)
  end
end

local function suspend(co, kind, value)
  co = co or running()
  local old = entries[co]
  if old then old.dead = true end
  local e = { co = co, kind = kind, value = value }
  entries[co] = e
  pending[#pending + 1] = e
  if co == running() then return yield() end
end

function coroutine.start(f, ...)
  local co = create(f)
  bodies[co] = f
  run(co, ...)
  return co
end

--- Waits t seconds of game time.
function coroutine.wait(t, co)
  check_inside(co, "wait")
  local time = M.now()
  return suspend(co, WAIT_TIME, time + (t or 0))
end

--- Waits n frames (1 when omitted).
function coroutine.step(n, co)
  check_inside(co, "step")
  local _, frame = M.now()
  return suspend(co, WAIT_FRAMES, frame + (n or 1))
end

--- Waits until the web request reports isDone.
function coroutine.www(request, co)
  check_inside(co, "www")
  return suspend(co, WAIT_WWW, request)
end

function coroutine.stop(co)
  local e = co and entries[co]
  if e then
    e.dead = true
    entries[co] = nil
  end
end

local function done(request)
  local ok, value = pcall(function() return request.isDone end)
  return not ok or value
end

function M.tick(time, frame)
  M.time, M.frame = time, frame
  local list = pending
  pending = {}
  for i = 1, #list do
    local e = list[i]
    if not e.dead then
      local due
      if e.kind == WAIT_TIME then
        due = time + 1e-9 >= e.value
      elseif e.kind == WAIT_FRAMES then
        due = frame >= e.value
      else
        due = done(e.value)
      end
      if due then
        if entries[e.co] == e then entries[e.co] = nil end
        if status(e.co) == "suspended" then run(e.co) end
      else
        pending[#pending + 1] = e
      end
    end
  end
end

function M.count()
  local n = 0
  for i = 1, #pending do
    if not pending[i].dead then n = n + 1 end
  end
  return n
end

function M.clear()
  pending = {}
end

return M
