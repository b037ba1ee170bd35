local SceneManager = {}
function SceneManager.Start() print("[game] scene manager started") end
return SceneManager
