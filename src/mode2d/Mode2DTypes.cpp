/*
 * Fills the engine's type registry with the 2D mode's components and the fields that data may set
 * on them. Camera types are registered first, then the scene builder, the tiles, the camera
 * placer, the stick and the test driver. Most fields are bound straight to a public member; the
 * two private ones of Scene2D go through its setters.
 */
#include "src/mode2d/Mode2DTypes.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.hpp"
#include "src/camera/CameraTypes.hpp"
#include "src/mode2d/CameraController2D.hpp"
#include "src/mode2d/Scene2D.hpp"
#include "src/mode2d/Test2D.hpp"
#include "src/mode2d/Tile.hpp"
#include "src/mode2d/TouchMove2D.hpp"

void RegisterMode2DTypes() {
    auto& registry = eng::TypeRegistry::Instance();
    // Scene2D is the first type registered below, so finding it means an earlier call has been
    // here, and a repeated call changes nothing.
    if (registry.Find("Scene2D")) return;
    RegisterCameraTypes();
    using eng::FieldOf;

    eng::TypeInfo& scene = registry.Register<Scene2D>("Scene2D");
    scene.fields["name_"] = FieldOf(&Scene2D::name_);
    scene.fields["image_format_"] = FieldOf(&Scene2D::image_format_);
    scene.fields["size_tile_"] = FieldOf(&Scene2D::size_tile_);
    // The member is private, so no member pointer can be taken here and the value goes through the
    // setter. The JSON conversion throws if the value is not a number.
    scene.fields["pixels_per_meter_"] = [](eng::Component& c, const nlohmann::json& j) {
        static_cast<Scene2D&>(c).SetPixelsPerMeter(j.get<float>());
    };
    // The lambda hides the value's type, so the shape is stated by hand.
    scene.fields["pixels_per_meter_"].shape = "number";
    scene.fields["pixels_insight_vertical_"] = FieldOf(&Scene2D::pixels_insight_vertical_);
    scene.fields["size_scene_x"] = FieldOf(&Scene2D::size_scene_x);
    scene.fields["size_scene_z_"] = FieldOf(&Scene2D::size_scene_z_);
    scene.fields["angle_degree"] = FieldOf(&Scene2D::angle_degree);
    scene.fields["distance_offset_"] = [](eng::Component& c, const nlohmann::json& j) {
        static_cast<Scene2D&>(c).SetDistanceOffset(j.get<float>());
    };
    scene.fields["distance_offset_"].shape = "number";

    registry.Register<LazyTile>("LazyTile");
    // Both tiles name LazyTile as their second argument, so it is registered ahead of them.
    registry.Register<Tile2D>("Tile2D", "LazyTile");
    registry.Register<Tile>("Tile", "LazyTile");

    eng::TypeInfo& cc = registry.Register<CameraController2D>("CameraController2D");
    cc.fields["alpha_"] = FieldOf(&CameraController2D::alpha_);
    cc.fields["beta_"] = FieldOf(&CameraController2D::beta_);
    cc.fields["distance_"] = FieldOf(&CameraController2D::distance_);
    cc.fields["map_right_bottom_"] = FieldOf(&CameraController2D::map_right_bottom_);
    cc.fields["camera_inner_left_top_"] = FieldOf(&CameraController2D::camera_inner_left_top_);
    cc.fields["camera_inner_right_bottom_"] = FieldOf(&CameraController2D::camera_inner_right_bottom_);

    eng::TypeInfo& stick = registry.Register<TouchMove2D>("TouchMove2D");
    stick.fields["hero_speed_"] = FieldOf(&TouchMove2D::hero_speed_);

    eng::TypeInfo& test = registry.Register<Test2D>("Test2D");
    test.messages["OnMouseUpAsButton"] = eng::MessageOf(&Test2D::OnMouseUpAsButton);
}
