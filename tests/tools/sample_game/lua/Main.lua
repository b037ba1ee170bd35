-- The sample game's entry script: says which version of the scripts runs, then ends the run.
require("Greeting")
print("[sample] " .. Greeting.Text())
function Main_Update()
  Application.Quit(0)
end
