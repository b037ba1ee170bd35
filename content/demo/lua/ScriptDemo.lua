-- What the script host guarantees, shown at the hand-over: a wait lasts its full time counted
-- from where it starts (here the hand-over, which comes after the downloads), a misspelt member
-- is an error that names the class, the member and the script line, and a nil name gets the
-- answer defined for it.
ScriptDemo = {}

function ScriptDemo.Start()
  local started = Time.time
  coroutine.start(function()
    coroutine.wait(1)
    print(string.format("[demo] script: a 1 s wait started at the hand-over (game time %.2f s) ended %.2f s later",
      started, Time.time - started))
  end)
  local _, err = pcall(function() return Premier.Instance.IsCreatd end)
  print("[demo] script: a misspelt member is an error: " .. tostring(err))
  print("[demo] script: HotResManager.IsBundleLoaded(nil) is " .. tostring(HotResManager.IsBundleLoaded(nil)))
end

return ScriptDemo
