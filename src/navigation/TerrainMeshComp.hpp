#pragma once
// The terrain's tap handler: a tap on the ground becomes the script call
// "HeroController.OnClickTerrain" with the walkable point under it (the script decides whether the
// hero walks there), and the destination marker appears at that point for a few seconds, or
// until the hero stops or steers by direction.
#include <string_view>

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/math/Math.hpp"

class TerrainMeshComp : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "TerrainMeshComp"; }

    /// Built-in resource of the marker.
    static constexpr std::string_view kMarkerResource = "plugin/prefab/TerrainClick";
    /// Seconds of game time the marker stays up.
    static constexpr double kMarkerSeconds = 5.0;

    /// The destination marker, made on first use.
    eng::Ref<eng::GameObject> effect_;
    /// Area mask of the tap's surface query: the bit of "Walkable".
    static int m_navLayer;

    /// The tap (the pointer events' "OnMouseUpAsButton" on the terrain's collider lands here).
    void OnClick();
    /// Shows the marker at a ground point and hands it to the hero's navigation component.
    void ShowEffect(eng::Vector3 point);

  protected:
    void Awake() override;

  private:
    eng::Routine HideLater(eng::Ref<eng::GameObject> marker);
    eng::RoutineId hide_;
};
