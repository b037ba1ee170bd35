#pragma once
// What the movement sync component offers the per-character timer of the game core: the core
// builds on the connection, so the interface lives here and the core looks for it among an
// object's components.
#include "engine/math/Math.hpp"

/// Sends the hero's position and run destination to the server.
class IPositionSyncSender {
  public:
    virtual ~IPositionSyncSender() = default;
    virtual void SyncPosition(eng::Vector3 pos) = 0;
    virtual void SyncRun(eng::Vector3 pos) = 0;
};
