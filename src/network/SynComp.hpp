#pragma once
// Tells the game server what the hero does: where it runs to, where it stands, which way it
// turns, which skill it fires at an entity or a point. Each call builds one AI message and sends
// it at once from the game client to the game server; nothing is kept or retried, so while the
// connection is down the message is lost. How often each call is made is the callers' business.
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"
#include "src/network/PositionSyncSender.hpp"

class Network;

namespace google::protobuf {
class MessageLite;
}

class SynComp : public eng::Behaviour, public IPositionSyncSender {
  public:
    /// Yields the game's connection (the game core's), or null while there is none.
    using NetworkSource = std::function<Network*()>;

    static void Register();
    /// Set once by the game core, which owns the connection.
    static void SetNetworkSource(NetworkSource source);

    /// CS_AI_RUN to `pos` (world coordinates).
    void SyncRun(eng::Vector3 pos) override;
    /// CS_AI_POSITION at `pos`, with the scene id from the script variable "WorldModule.sceneId".
    void SyncPosition(eng::Vector3 pos) override;
    /// CS_AI_TURNFACE with the current yaw; a yaw of exactly 0 goes as 0.001 so that the field
    /// is on the wire at all.
    void SyncOrientation();
    /// CS_AI_ATTACK: skill at the entity whose id is `targetUID` in decimal (0 if it is not one).
    void SyncAttack(std::int32_t skillID, std::string_view targetUID);
    /// CS_AI_ATTACK_POS: skill at a point.
    void SyncAttackPos(std::int32_t skillID, float fPosX, float fPosY, float fPosZ);

    /// Yaw of the object in degrees, 0 to 360.
    float CurrentYaw() const;

  private:
    void Post(std::int32_t action, const google::protobuf::MessageLite& message);
};
