-- The behaviour on the host object; the client runs it at the hand-over.
local SceneManager = {}
return SceneManager
