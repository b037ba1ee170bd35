#pragma once
// The demo's one picture that no script can take: the loading screen while the first download
// runs (the scripts start after it).
namespace app {

/// Adds the watch to the current engine; call after Engine::Reset, when the client draws.
void WatchLoadingPicture();

}  // namespace app
