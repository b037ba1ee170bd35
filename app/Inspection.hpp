#pragma once
// What the window's inspector shows of the client above the engine: the script state's memory,
// a console into it, and the game server connection.
namespace app {

void ConnectInspector();

}  // namespace app
