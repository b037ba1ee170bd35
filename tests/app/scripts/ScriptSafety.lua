-- What a downloaded script may not do to the client, tried from a script the client runs. Each
-- row is one attempt and what it must give; failures are stored for the test to print.
local failures, rows = {}, 0
local function check(name, ok, detail)
  rows = rows + 1
  if not ok then failures[#failures + 1] = name .. ": " .. tostring(detail) end
end
-- The call must raise an error whose message holds `text`.
local function raises(name, text, f, ...)
  local ok, e = pcall(f, ...)
  check(name, not ok and tostring(e):find(text, 1, true), ok and "no error" or e)
end
-- The call must return nil and a message holding `text`.
local function refuses(name, text, f, ...)
  local r, e = f(...)
  check(name, r == nil and tostring(e):find(text, 1, true), tostring(r) .. " / " .. tostring(e))
end

local BINARY = "binary chunks are refused"
local bytecode = string.dump(function() return 42 end)

-- Binary chunks, whole and damaged, by every loader; text still loads.
refuses("loadstring bytecode", BINARY, loadstring, bytecode)
refuses("load bytecode", BINARY, load, bytecode)
refuses("load bytecode in pieces", BINARY, load, (function()
  local at = 0
  return function() at = at + 1; return at <= #bytecode and bytecode:sub(at, at) or nil end
end)())
refuses("load in binary mode", BINARY, load, "return 1", "x", "b")
for i = 1, 20 do
  -- 4 bytes changed at places spread over the chunk: none may reach the interpreter.
  local b = { bytecode:byte(1, -1) }
  for k = 0, 3 do
    local at = 1 + (i * 7 + k * 13) % #b
    b[at] = (b[at] + 17 * i + k) % 256
  end
  b[1] = 27
  refuses("damaged bytecode " .. i, BINARY, loadstring, string.char(unpack(b)))
end
refuses("loadfile of a binary file", BINARY, loadfile, "Binary")
raises("dofile of a binary file", BINARY, dofile, "Binary")
raises("require of a binary file", BINARY, require, "Binary")
check("loadstring of text", loadstring("return 1 + 1")() == 2)
check("the zone list runs as text", pcall(function() loadstring("Zones = { 'north', 'south' }")() end) and #Zones == 2)
check("load of text in pieces", load((function()
  local parts = { "return ", "3 ", "* 4" }
  local n = 0
  return function() n = n + 1; return parts[n] end
end)())() == 12)
do
  local env = { x = 5 }
  check("load with an environment", load("return x", "env", "t", env)() == 5)
end
check("a syntax error is still reported", select(2, loadstring("return +")) ~= nil)

-- ffi and the compiler's internals.
raises("require ffi", "module 'ffi' not found", require, "ffi")
check("no ffi global", ffi == nil)
check("jit switches", type(jit.on) == "function" and type(jit.off) == "function" and type(jit.flush) == "function")
check("no jit.util", jit.util == nil and jit.opt == nil)
raises("require jit.util", "not found", require, "jit.util")
check("no native modules", package.loadlib == nil and package.cpath == "" and package.loaders[3] == nil)
check("jit.off and jit.on run", pcall(jit.off) and pcall(jit.on))

-- Names that leave the script folders; names that stay inside still load.
local LEAVES = "leaves the script folders"
raises("require ../..", LEAVES, require, "../../secret")
raises("require of a leading dot", LEAVES, require, ".secret")
raises("require of a doubled dot", LEAVES, require, "sub..mod")
raises("dofile ..", LEAVES, dofile, "../secret")
raises("dofile absolute", LEAVES, dofile, "/etc/passwd")
raises("loadfile ..", LEAVES, loadfile, "sub/../../secret")
raises("dofile backslash", LEAVES, dofile, "..\\secret")
check("require inside a folder", require("sub.mod") == 7)
check("dofile inside a folder", dofile("sub/mod") == 7)

-- Coroutines nested to the limit work; one more is a Lua error, not a crash.
local function nest(n)
  if n == 0 then return "deep" end
  return coroutine.wrap(function() return nest(n - 1) end)()
end
check("200 nested wraps", select(2, pcall(nest, 200)) == "deep", select(2, pcall(nest, 200)))
raises("201 nested wraps", "C stack overflow", nest, 201)
local function unbounded() return coroutine.wrap(unbounded)() end
raises("unbounded wraps", "C stack overflow", unbounded)
local function resumes()
  local ok, e = coroutine.resume(coroutine.create(resumes))
  if not ok then error(e, 0) end
  return e
end
raises("unbounded resumes", "C stack overflow", resumes)
local function gsubs() return (string.gsub("a", "a", gsubs)) end
raises("unbounded gsub callbacks", "C stack overflow", gsubs)
do
  local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)
  check("wrap yields", gen() == 1 and gen() == 2 and gen() == 3)
  local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b); error("boom " .. c, 0) end)
  local ok1, sum = coroutine.resume(co, 1, 2)
  local ok2, e = coroutine.resume(co, "x")
  check("resume passes values and errors", ok1 and sum == 3 and not ok2 and e == "boom x", tostring(e))
  local ok3, e3 = coroutine.resume(co)
  check("a dead coroutine", not ok3 and tostring(e3):find("dead"), e3)
  raises("resume of a non-coroutine", "bad argument #1 to 'resume'", function() local r = coroutine.resume(1); return r end)
  raises("a wrapped error keeps its message", "inner", coroutine.wrap(function() error("inner") end))
  check("gsub with a function", string.gsub("abc", "%w", function(c) return c:upper() end) == "ABC")
  check("gsub with a table and a count", select(2, string.gsub("aaa", "a", { a = "b" }, 2)) == 2)
end

-- Counts past what the interpreter holds raise or give what they mean, never a cut count.
raises("rep 2^31", "resulting string too large", string.rep, "x", 2 ^ 31)
raises("rep 2^32 + 1", "resulting string too large", string.rep, "x", 2 ^ 32 + 1)
raises("rep with a separator past the limit", "resulting string too large", string.rep, "ab", 2 ^ 30, ",")
check("rep", ("ab"):rep(3, ",") == "ab,ab,ab" and ("x"):rep(0) == "" and ("x"):rep(-1) == "" and string.rep(5, 2) == "55")
check("sub past 2^32", ("abc"):sub(2 ^ 32 + 1) == "" and ("abc"):sub(1, 2 ^ 32 + 1) == "abc" and ("abc"):sub(-2 ^ 32) == "abc")
check("sub", ("abcdef"):sub(2, -2) == "bcde" and ("abc"):sub(2) == "bc")
check("byte past 2^32", select("#", ("abc"):byte(2 ^ 32 + 1)) == 0 and ("abc"):byte(-1) == 99)
check("find past 2^32", ("abc"):find("b", 2 ^ 32 + 1) == nil and ("abc"):find("b") == 2)
check("match past 2^32", ("abc"):match("b", 2 ^ 32 + 1) == nil and ("abc"):match("(b)") == "b")
raises("unpack past 2^32", "too many results", unpack, {}, 1, 2 ^ 32 + 3)
check("unpack", select("#", unpack({ 1, 2, 3 })) == 3 and select(2, unpack({ 1, 2, 3 }, 2)) == 3)
raises("concat past 2^32", "invalid value", table.concat, { "a", "b" }, "", 1, 2 ^ 32 + 2)
check("concat", table.concat({ "a", "b", "c" }, "-", 2) == "b-c")

Prefs.SetString("safety_failures", table.concat(failures, "\n"))
Prefs.SetInt("safety_rows", rows)
