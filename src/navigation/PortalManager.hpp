#pragma once
// Portals between separate walkable areas, and the shortest route from one point to another
// that may pass through any sequence of them. Every leg is measured on the navigation surface.
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/Transform.hpp"

namespace NavMeshExtension {

class PortalManager final : public eng::Behaviour {
  public:
    using Group = eng::Ref<eng::Transform>;
    using Ends = std::vector<eng::Ref<eng::Transform>>;
    /// Portal groups in the order they became known, each with its ends (two: walking into one
    /// leads out of the other).
    using PortalMap = std::vector<std::pair<Group, Ends>>;

    static inline eng::Ref<PortalManager> instance;
    static inline PortalMap portals;

    /// The shortest route: start, entry 1, exit 1, ..., end; pairs of points to walk between,
    /// with a jump through a portal from each pair's end to the next pair's start. Empty when
    /// nothing reaches the target.
    static std::vector<eng::Vector3> GetPath(eng::Vector3 start, eng::Vector3 target);
    /// The other end's position of a group, given one end's position.
    static eng::Vector3 GetComplement(const eng::Transform* group, eng::Vector3 end);
    /// The group's end nearest to pos by surface path (complete paths only; first on ties).
    static std::optional<eng::Vector3> FindNearest(const eng::Transform* group, eng::Vector3 pos);
    /// Sum of corner distances of a complete surface path (any area); none when there is no
    /// complete path.
    static std::optional<float> CompletePathLength(eng::Vector3 from, eng::Vector3 to);

    /// A route search from pos to final.
    class PortalPath {
      public:
        class PortalNode {
          public:
            /// The route being computed (nodes read its end point).
            static inline const PortalPath* path = nullptr;

            eng::Vector3 start{0};
            std::optional<eng::Vector3> target;
            float length = std::numeric_limits<float>::infinity();
            std::vector<std::unique_ptr<PortalNode>> childs;

            /// Goes straight from s to the route's end.
            static std::unique_ptr<PortalNode> Direct(eng::Vector3 s);
            /// Walks from s into the nearest end of group, then on from its other end through
            /// the groups still usable.
            static std::unique_ptr<PortalNode> Portal(const eng::Transform* group, eng::Vector3 s,
                                                      const std::vector<const eng::Transform*>& usable);

            void CalculateLength(float parentLength);
            float GetShortestLength() const;
            std::vector<eng::Vector3> GetShortestPath() const;

          private:
            const PortalNode* BestChild() const;
        };

        PortalPath(eng::Vector3 start, eng::Vector3 target);
        std::vector<eng::Vector3> GetShortestPath() const;

        eng::Vector3 pos{0};
        eng::Vector3 final{0};

      private:
        std::vector<std::unique_ptr<PortalNode>> roots_;
    };

  protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace NavMeshExtension
