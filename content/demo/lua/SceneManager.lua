-- The scene manager behaviour on the host object: its functions hear the behaviour's life events.
local SceneManager = {}

function SceneManager.Start()
  print("[demo] SceneManager started")
end

function SceneManager.OnLevelWasLoaded()
  print("[demo] a scene finished loading")
end

return SceneManager
