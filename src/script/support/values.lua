-- Value types as scripts see them: Vector2, Vector3, Quaternion and Color are plain tables that
-- share one metatable per type (arithmetic, computed members such as magnitude, and the usual
-- static helpers); Mathf holds the scalar helpers. Left-handed, Y up, +Z forward; angles in
-- degrees; Euler angles apply Z, then X, then Y.
local sqrt, abs, min, max, floor = math.sqrt, math.abs, math.min, math.max, math.floor
local sin, cos, acos, asin, atan2 = math.sin, math.cos, math.acos, math.asin, math.atan2
local rawget, rawset, setmetatable, getmetatable, type, format = rawget, rawset, setmetatable,
  getmetatable, type, string.format

local Deg2Rad = math.pi / 180
local Rad2Deg = 180 / math.pi
local kEpsilon = 1e-5

local function clamp(v, lo, hi)
  if v < lo then return lo elseif v > hi then return hi end
  return v
end

-- A value type: instance lookups go to the type's functions, then to computed members; the type
-- table reads its static members (zero, one, ...) through its own metatable and is callable.
local function value_type(new, statics)
  local T = {}
  local get = {}
  T.__index = function(t, k)
    local v = rawget(T, k)
    if v ~= nil then return v end
    local g = rawget(get, k)
    if g ~= nil then return g(t) end
    return nil
  end
  setmetatable(T, {
    __index = function(_, k)
      local s = statics[k]
      if s ~= nil then return s() end
      return nil
    end,
    __call = function(_, ...) return new(...) end,
  })
  return T, get
end

---------------------------------------------------------------- Mathf
Mathf = {
  Deg2Rad = Deg2Rad, Rad2Deg = Rad2Deg, PI = math.pi, Infinity = math.huge,
  NegativeInfinity = -math.huge, Epsilon = 1.401298e-45,
}
function Mathf.Clamp(v, lo, hi) return clamp(v, lo, hi) end
function Mathf.Clamp01(v) return clamp(v, 0, 1) end
function Mathf.Lerp(a, b, t) return a + (b - a) * clamp(t, 0, 1) end
function Mathf.LerpUnclamped(a, b, t) return a + (b - a) * t end
function Mathf.InverseLerp(a, b, v)
  if a == b then return 0 end
  return clamp((v - a) / (b - a), 0, 1)
end
function Mathf.Approximately(a, b)
  return abs(b - a) < max(1e-6 * max(abs(a), abs(b)), 1.401298e-45 * 8)
end
function Mathf.Sign(v) if v >= 0 then return 1 end return -1 end
function Mathf.Round(v) return floor(v + 0.5) end
function Mathf.Repeat(t, length) return clamp(t - floor(t / length) * length, 0, length) end
function Mathf.PingPong(t, length)
  t = Mathf.Repeat(t, length * 2)
  return length - abs(t - length)
end
function Mathf.DeltaAngle(current, target)
  local d = Mathf.Repeat(target - current, 360)
  if d > 180 then d = d - 360 end
  return d
end
function Mathf.MoveTowards(current, target, maxDelta)
  if abs(target - current) <= maxDelta then return target end
  return current + Mathf.Sign(target - current) * maxDelta
end

---------------------------------------------------------------- Vector3
local V3, get3
local function new3(x, y, z) return setmetatable({ x = x or 0, y = y or 0, z = z or 0 }, V3) end

V3, get3 = value_type(new3, {
  zero = function() return new3(0, 0, 0) end,
  one = function() return new3(1, 1, 1) end,
  up = function() return new3(0, 1, 0) end,
  down = function() return new3(0, -1, 0) end,
  left = function() return new3(-1, 0, 0) end,
  right = function() return new3(1, 0, 0) end,
  forward = function() return new3(0, 0, 1) end,
  back = function() return new3(0, 0, -1) end,
})
Vector3 = V3

V3.New = new3
function V3:Set(x, y, z) self.x, self.y, self.z = x or 0, y or 0, z or 0; return self end
function V3:Get() return self.x, self.y, self.z end
function V3:Clone() return new3(self.x, self.y, self.z) end
function V3:SqrMagnitude() return self.x * self.x + self.y * self.y + self.z * self.z end
function V3:Magnitude() return sqrt(self.x * self.x + self.y * self.y + self.z * self.z) end
function V3.Normalize(v)
  local m = V3.Magnitude(v)
  if m > kEpsilon then return new3(v.x / m, v.y / m, v.z / m) end
  return new3(0, 0, 0)
end
function V3:SetNormalize()
  local m = self:Magnitude()
  if m > kEpsilon then self.x, self.y, self.z = self.x / m, self.y / m, self.z / m
  else self.x, self.y, self.z = 0, 0, 0 end
  return self
end
function V3:Equals(o) return V3.__eq(self, o) end
function V3:Add(o) self.x, self.y, self.z = self.x + o.x, self.y + o.y, self.z + o.z; return self end
function V3:Sub(o) self.x, self.y, self.z = self.x - o.x, self.y - o.y, self.z - o.z; return self end
function V3:Mul(d) self.x, self.y, self.z = self.x * d, self.y * d, self.z * d; return self end
function V3:Div(d) self.x, self.y, self.z = self.x / d, self.y / d, self.z / d; return self end
function V3.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
function V3.Cross(a, b)
  return new3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x)
end
function V3.Distance(a, b)
  local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
  return sqrt(dx * dx + dy * dy + dz * dz)
end
function V3.Lerp(a, b, t)
  t = clamp(t, 0, 1)
  return new3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t)
end
function V3.LerpUnclamped(a, b, t)
  return new3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t)
end
function V3.Angle(a, b)
  local d = sqrt(V3.SqrMagnitude(a) * V3.SqrMagnitude(b))
  if d < 1e-15 then return 0 end
  return acos(clamp(V3.Dot(a, b) / d, -1, 1)) * Rad2Deg
end
function V3.MoveTowards(current, target, maxDelta)
  local dx, dy, dz = target.x - current.x, target.y - current.y, target.z - current.z
  local d = sqrt(dx * dx + dy * dy + dz * dz)
  if d <= maxDelta or d == 0 then return new3(target.x, target.y, target.z) end
  return new3(current.x + dx / d * maxDelta, current.y + dy / d * maxDelta, current.z + dz / d * maxDelta)
end
function V3.ClampMagnitude(v, maxLength)
  local m2 = V3.SqrMagnitude(v)
  if m2 > maxLength * maxLength then
    local f = maxLength / sqrt(m2)
    return new3(v.x * f, v.y * f, v.z * f)
  end
  return new3(v.x, v.y, v.z)
end
function V3.Scale(a, b) return new3(a.x * b.x, a.y * b.y, a.z * b.z) end
function V3.Max(a, b) return new3(max(a.x, b.x), max(a.y, b.y), max(a.z, b.z)) end
function V3.Min(a, b) return new3(min(a.x, b.x), min(a.y, b.y), min(a.z, b.z)) end
function V3.Project(v, n)
  local m2 = V3.Dot(n, n)
  if m2 < 1e-15 then return new3(0, 0, 0) end
  local d = V3.Dot(v, n) / m2
  return new3(n.x * d, n.y * d, n.z * d)
end
function V3.ProjectOnPlane(v, n)
  local p = V3.Project(v, n)
  return new3(v.x - p.x, v.y - p.y, v.z - p.z)
end
function V3.Reflect(dir, n)
  local f = -2 * V3.Dot(n, dir)
  return new3(f * n.x + dir.x, f * n.y + dir.y, f * n.z + dir.z)
end
function V3.SignedAngle(a, b, axis)
  local angle = V3.Angle(a, b)
  if V3.Dot(axis, V3.Cross(a, b)) < 0 then return -angle end
  return angle
end
get3.magnitude = V3.Magnitude
get3.sqrMagnitude = V3.SqrMagnitude
get3.normalized = V3.Normalize
V3.__add = function(a, b) return new3(a.x + b.x, a.y + b.y, a.z + b.z) end
V3.__sub = function(a, b) return new3(a.x - b.x, a.y - b.y, a.z - b.z) end
V3.__mul = function(a, b)
  if type(a) == "number" then return new3(b.x * a, b.y * a, b.z * a) end
  if type(b) == "number" then return new3(a.x * b, a.y * b, a.z * b) end
  return new3(a.x * b.x, a.y * b.y, a.z * b.z)
end
V3.__div = function(a, d) return new3(a.x / d, a.y / d, a.z / d) end
V3.__unm = function(a) return new3(-a.x, -a.y, -a.z) end
V3.__eq = function(a, b)
  local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
  return dx * dx + dy * dy + dz * dz < 1e-10
end
V3.__tostring = function(v) return format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z) end

---------------------------------------------------------------- Vector2
local V2, get2
local function new2(x, y) return setmetatable({ x = x or 0, y = y or 0 }, V2) end
V2, get2 = value_type(new2, {
  zero = function() return new2(0, 0) end,
  one = function() return new2(1, 1) end,
  up = function() return new2(0, 1) end,
  down = function() return new2(0, -1) end,
  left = function() return new2(-1, 0) end,
  right = function() return new2(1, 0) end,
})
Vector2 = V2
V2.New = new2
function V2:Set(x, y) self.x, self.y = x or 0, y or 0; return self end
function V2:Get() return self.x, self.y end
function V2:Clone() return new2(self.x, self.y) end
function V2:SqrMagnitude() return self.x * self.x + self.y * self.y end
function V2:Magnitude() return sqrt(self.x * self.x + self.y * self.y) end
function V2.Normalize(v)
  local m = V2.Magnitude(v)
  if m > kEpsilon then return new2(v.x / m, v.y / m) end
  return new2(0, 0)
end
function V2.Dot(a, b) return a.x * b.x + a.y * b.y end
function V2.Distance(a, b)
  local dx, dy = a.x - b.x, a.y - b.y
  return sqrt(dx * dx + dy * dy)
end
function V2.Lerp(a, b, t)
  t = clamp(t, 0, 1)
  return new2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t)
end
function V2.Angle(a, b)
  local d = sqrt(V2.SqrMagnitude(a) * V2.SqrMagnitude(b))
  if d < 1e-15 then return 0 end
  return acos(clamp(V2.Dot(a, b) / d, -1, 1)) * Rad2Deg
end
function V2.Scale(a, b) return new2(a.x * b.x, a.y * b.y) end
get2.magnitude = V2.Magnitude
get2.sqrMagnitude = V2.SqrMagnitude
get2.normalized = V2.Normalize
V2.__add = function(a, b) return new2(a.x + b.x, a.y + b.y) end
V2.__sub = function(a, b) return new2(a.x - b.x, a.y - b.y) end
V2.__mul = function(a, b)
  if type(a) == "number" then return new2(b.x * a, b.y * a) end
  if type(b) == "number" then return new2(a.x * b, a.y * b) end
  return new2(a.x * b.x, a.y * b.y)
end
V2.__div = function(a, d) return new2(a.x / d, a.y / d) end
V2.__unm = function(a) return new2(-a.x, -a.y) end
V2.__eq = function(a, b)
  local dx, dy = a.x - b.x, a.y - b.y
  return dx * dx + dy * dy < 1e-10
end
V2.__tostring = function(v) return format("(%.2f, %.2f)", v.x, v.y) end

---------------------------------------------------------------- Quaternion
local Q, getq
local function newq(x, y, z, w) return setmetatable({ x = x or 0, y = y or 0, z = z or 0, w = w or 1 }, Q) end
local function mulq(a, b)
  return newq(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
              a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
              a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
              a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z)
end
local function normalizeq(q)
  local m = sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w)
  if m < 1e-15 then return newq(0, 0, 0, 1) end
  return newq(q.x / m, q.y / m, q.z / m, q.w / m)
end
local function rotate(q, v)
  -- v + 2w(q x v) + 2 q x (q x v)
  local qx, qy, qz, qw = q.x, q.y, q.z, q.w
  local tx = 2 * (qy * v.z - qz * v.y)
  local ty = 2 * (qz * v.x - qx * v.z)
  local tz = 2 * (qx * v.y - qy * v.x)
  return new3(v.x + qw * tx + (qy * tz - qz * ty),
              v.y + qw * ty + (qz * tx - qx * tz),
              v.z + qw * tz + (qx * ty - qy * tx))
end
local function wrap360(a)
  a = a % 360
  if a < 0 then a = a + 360 end
  if a >= 360 - 1e-4 then a = 0 end
  return a
end

Q, getq = value_type(newq, { identity = function() return newq(0, 0, 0, 1) end })
Quaternion = Q
Q.New = newq
function Q:Set(x, y, z, w) self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 1; return self end
function Q:Clone() return newq(self.x, self.y, self.z, self.w) end
function Q.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
function Q.Euler(x, y, z)
  if type(x) == "table" then x, y, z = x.x, x.y, x.z end
  local hx, hy, hz = x * Deg2Rad * 0.5, y * Deg2Rad * 0.5, z * Deg2Rad * 0.5
  local qx = newq(sin(hx), 0, 0, cos(hx))
  local qy = newq(0, sin(hy), 0, cos(hy))
  local qz = newq(0, 0, sin(hz), cos(hz))
  return mulq(mulq(qy, qx), qz)
end
function Q.AngleAxis(angle, axis)
  local n = V3.Normalize(axis)
  local h = angle * Deg2Rad * 0.5
  local s = sin(h)
  return newq(n.x * s, n.y * s, n.z * s, cos(h))
end
function Q.ToEulerAngles(q)
  local x, y, z, w = q.x, q.y, q.z, q.w
  local sx = clamp(2 * (w * x - y * z), -1, 1)
  local ex, ey, ez = asin(sx), 0, 0
  if abs(sx) < 0.99999 then
    ey = atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y))
    ez = atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z))
  else
    ey = atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z))
  end
  return new3(wrap360(ex * Rad2Deg), wrap360(ey * Rad2Deg), wrap360(ez * Rad2Deg))
end
function Q:SetEuler(x, y, z)
  local q = Q.Euler(x, y, z)
  self.x, self.y, self.z, self.w = q.x, q.y, q.z, q.w
  return self
end
function Q.Inverse(q)
  local n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w
  if n < 1e-15 then return newq(0, 0, 0, 1) end
  return newq(-q.x / n, -q.y / n, -q.z / n, q.w / n)
end
function Q.Normalize(q) return normalizeq(q) end
function Q.Angle(a, b)
  local d = min(abs(Q.Dot(a, b)), 1)
  if d > 1 - 1e-6 then return 0 end
  return acos(d) * 2 * Rad2Deg
end
function Q.LookRotation(forward, up)
  up = up or new3(0, 1, 0)
  local f = V3.Normalize(forward)
  if V3.SqrMagnitude(f) < 1e-12 then return newq(0, 0, 0, 1) end
  local r = V3.Normalize(V3.Cross(up, f))
  if V3.SqrMagnitude(r) < 1e-12 then
    -- Forward along up: any right angle will do.
    r = V3.Normalize(V3.Cross(new3(1, 0, 0), f))
    if V3.SqrMagnitude(r) < 1e-12 then r = V3.Normalize(V3.Cross(new3(0, 0, 1), f)) end
  end
  local u = V3.Cross(f, r)
  local m00, m10, m20 = r.x, r.y, r.z
  local m01, m11, m21 = u.x, u.y, u.z
  local m02, m12, m22 = f.x, f.y, f.z
  local trace = m00 + m11 + m22
  local q
  if trace > 0 then
    local s = 0.5 / sqrt(trace + 1)
    q = newq((m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25 / s)
  elseif m00 > m11 and m00 > m22 then
    local s = 2 * sqrt(1 + m00 - m11 - m22)
    q = newq(0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s)
  elseif m11 > m22 then
    local s = 2 * sqrt(1 + m11 - m00 - m22)
    q = newq((m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s)
  else
    local s = 2 * sqrt(1 + m22 - m00 - m11)
    q = newq((m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s)
  end
  return normalizeq(q)
end
function Q.FromToRotation(from, to)
  local a, b = V3.Normalize(from), V3.Normalize(to)
  local d = V3.Dot(a, b)
  if d > 1 - 1e-6 then return newq(0, 0, 0, 1) end
  local axis
  if d < -1 + 1e-6 then
    axis = V3.Cross(new3(1, 0, 0), a)
    if V3.SqrMagnitude(axis) < 1e-12 then axis = V3.Cross(new3(0, 1, 0), a) end
    return Q.AngleAxis(180, axis)
  end
  axis = V3.Cross(a, b)
  return Q.AngleAxis(acos(clamp(d, -1, 1)) * Rad2Deg, axis)
end
function Q.SlerpUnclamped(a, b, t)
  local d = Q.Dot(a, b)
  local bx, by, bz, bw = b.x, b.y, b.z, b.w
  if d < 0 then d, bx, by, bz, bw = -d, -bx, -by, -bz, -bw end
  local ka, kb
  if d > 0.9995 then
    ka, kb = 1 - t, t
  else
    local theta = acos(d)
    local s = sin(theta)
    ka, kb = sin((1 - t) * theta) / s, sin(t * theta) / s
  end
  return normalizeq(newq(a.x * ka + bx * kb, a.y * ka + by * kb, a.z * ka + bz * kb, a.w * ka + bw * kb))
end
function Q.Slerp(a, b, t) return Q.SlerpUnclamped(a, b, clamp(t, 0, 1)) end
function Q.Lerp(a, b, t)
  t = clamp(t, 0, 1)
  local s = Q.Dot(a, b) < 0 and -1 or 1
  return normalizeq(newq(a.x + (b.x * s - a.x) * t, a.y + (b.y * s - a.y) * t,
                         a.z + (b.z * s - a.z) * t, a.w + (b.w * s - a.w) * t))
end
function Q.RotateTowards(from, to, maxDegrees)
  local angle = Q.Angle(from, to)
  if angle == 0 then return newq(to.x, to.y, to.z, to.w) end
  return Q.SlerpUnclamped(from, to, min(1, maxDegrees / angle))
end
function Q.MulVec3(q, v) return rotate(q, v) end
getq.eulerAngles = Q.ToEulerAngles
getq.normalized = normalizeq
Q.__mul = function(a, b)
  if getmetatable(b) == Q then return mulq(a, b) end
  return rotate(a, b)
end
Q.__unm = function(q) return newq(-q.x, -q.y, -q.z, -q.w) end
Q.__eq = function(a, b) return Q.Dot(a, b) > 1 - 1e-6 end
Q.__tostring = function(q) return format("(%.3f, %.3f, %.3f, %.3f)", q.x, q.y, q.z, q.w) end

---------------------------------------------------------------- Color
local C, getc
local function newc(r, g, b, a) return setmetatable({ r = r or 0, g = g or 0, b = b or 0, a = a or 1 }, C) end
C, getc = value_type(newc, {
  red = function() return newc(1, 0, 0, 1) end,
  green = function() return newc(0, 1, 0, 1) end,
  blue = function() return newc(0, 0, 1, 1) end,
  white = function() return newc(1, 1, 1, 1) end,
  black = function() return newc(0, 0, 0, 1) end,
  yellow = function() return newc(1, 0.92156863, 0.015686275, 1) end,
  cyan = function() return newc(0, 1, 1, 1) end,
  magenta = function() return newc(1, 0, 1, 1) end,
  gray = function() return newc(0.5, 0.5, 0.5, 1) end,
  grey = function() return newc(0.5, 0.5, 0.5, 1) end,
  clear = function() return newc(0, 0, 0, 0) end,
})
Color = C
C.New = newc
function C:Set(r, g, b, a) self.r, self.g, self.b, self.a = r or 0, g or 0, b or 0, a or 1; return self end
function C:Clone() return newc(self.r, self.g, self.b, self.a) end
function C.Lerp(a, b, t)
  t = clamp(t, 0, 1)
  return newc(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t)
end
getc.grayscale = function(c) return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b end
C.__add = function(a, b) return newc(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a) end
C.__sub = function(a, b) return newc(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a) end
C.__mul = function(a, b)
  if type(a) == "number" then return newc(b.r * a, b.g * a, b.b * a, b.a * a) end
  if type(b) == "number" then return newc(a.r * b, a.g * b, a.b * b, a.a * b) end
  return newc(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a)
end
C.__div = function(a, d) return newc(a.r / d, a.g / d, a.b / d, a.a / d) end
C.__eq = function(a, b)
  local dr, dg, db, da = a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a
  return dr * dr + dg * dg + db * db + da * da < 1e-10
end
C.__tostring = function(c) return format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a) end

return true
