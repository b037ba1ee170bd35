-- Metatables of bound classes. An instance looks up properties first (getters are C functions
-- taking the object), then the class table (methods, statics); class tables read and write
-- their static properties through their own metatable. A member the class does not have is an
-- error on read and on write, so a misspelt name never reads as nil.
local error, tostring, setmetatable, rawget, rawset = error, tostring, setmetatable, rawget, rawset

local M = {}

local function missing(name, k)
  error(("%s has no member '%s'"):format(name, tostring(k)), 3)
end

function M.instance_mt(cls, getters, setters, name, shared, sgetters)
  local mt = { __name = name, __eq = shared.eq, __tostring = shared.tostring, __gc = shared.gc }
  mt.__index = function(o, k)
    local g = getters[k]
    if g ~= nil then return g(o) end
    local v = rawget(cls, k)
    if v ~= nil then return v end
    g = sgetters[k]
    if g ~= nil then return g() end
    missing(name, k)
  end
  mt.__newindex = function(o, k, v)
    local s = setters[k]
    if s ~= nil then return s(o, v) end
    error(("cannot set '%s' on %s: no such field or property"):format(tostring(k), name), 2)
  end
  return mt
end

function M.class_mt(cls, getters, setters, name)
  setmetatable(cls, {
    __index = function(_, k)
      local g = getters[k]
      if g ~= nil then return g() end
      missing(name, k)
    end,
    __newindex = function(t, k, v)
      local s = setters[k]
      if s ~= nil then return s(v) end
      error(("cannot set '%s' on %s: no such field or property"):format(tostring(k), name), 2)
    end,
    __tostring = function() return name end,
  })
end

return M
