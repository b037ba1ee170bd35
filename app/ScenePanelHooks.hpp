#pragma once
// What the window's scene panel shows of the client above the engine: the script state's memory,
// a console into it, and the game server connection.
namespace app {

void ConnectScenePanel();

}  // namespace app
