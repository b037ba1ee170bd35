/*
 * Turns the scene's pixel sizes into a grid of tiles and a matching camera setup. Build runs once
 * from Awake: it derives the tile counts, sizes the main camera, clears old children, computes the
 * world extents, feeds the follow camera and then places the tiles. Later steps use results of
 * earlier ones, so the order matters; without a camera or a template the steps that need it are
 * skipped.
 */
#include "src/mode2d/Scene2D.hpp"

#include <cmath>

#include "engine/assets/Asset.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/render/Camera.hpp"
#include "src/camera/CameraController.hpp"

float Scene2D::GroundStretch() const {
    return 1.f / std::sin(angle_degree * static_cast<float>(M_PI) / 180.f);
}

std::string Scene2D::TileName(int row, int column) const {
    return name_ + "/Tiles/" + std::to_string(row) + "_" + std::to_string(column) + "." + image_format_;
}

void Scene2D::Build() {
    if (size_tile_ > 0) {
        // Integer division drops a partial tile: 1000 pixels at 256 per tile give 3.
        number_tiles_x = size_scene_x / size_tile_;
        number_tiles_z = size_scene_z_ / size_tile_;
    } else {
        eng::Debug::LogError("Scene2D " + name_ + ": size_tile_ must be positive");
        number_tiles_x = number_tiles_z = 0;
    }

    // The orthographic size is half the visible height: 600 * 0.5 / 60 = 5 units.
    eng::Camera* camera = eng::Camera::main();
    if (camera)
        camera->orthographicSize = pixels_insight_vertical_ * 0.5f / pixels_per_meter_;
    else
        eng::Debug::LogWarning("Scene2D " + name_ + ": no main camera to set up");

    eng::Transform* self = transform();
    // Loops over a copy, since destroying children can change the list being walked.
    for (eng::Transform* child : std::vector<eng::Transform*>(self->Children()))
        eng::GameObject::Destroy(child->gameObject());

    auto tileTemplate = eng::Resources::Load<eng::PrefabAsset>(kTileTemplate);
    if (!tileTemplate) eng::Debug::LogError(std::string("Scene2D: no tile template at ") + kTileTemplate);

    const float theta = angle_degree * static_cast<float>(M_PI) / 180.f;
    const float k = 1.f / std::sin(theta);
    const float u = TileWorldSize();
    max_x_ = u * static_cast<float>(number_tiles_x);
    max_z_ = k * u * static_cast<float>(number_tiles_z);

    if (camera) {
        camera->transform()->SetEulerAngles({angle_degree, 0, 0});
        if (auto* controller = camera->gameObject()->GetComponent<CameraController>()) {
            const float h = camera->orthographicSize;
            // The complement of the pitch: 35 degrees gives 55, about 0.96 radians.
            controller->alpha_2d_ = static_cast<float>(M_PI) / 2.f - theta;
            // With h = 5 and 35 degrees this is 7.14 + 10 = 17.14. The first term alone would put
            // the view's lower edge at the target's height; the offset lifts it above.
            controller->distance_2d_ = h / std::tan(theta) + distance_offset_;
            controller->camera_inner_left_bottom_.x = h * camera->GetAspect();
            // The camera z at which the view's lower edge meets the ground at z = 0; with the
            // numbers above, 8.72 - 14.04 = -5.32.
            controller->camera_inner_left_bottom_.z =
                h / std::sin(theta) - controller->distance_2d_ * std::cos(theta);
            controller->camera_inner_right_top_.x = max_x_ - controller->camera_inner_left_bottom_.x;
            // Likewise for the upper edge at max_z_: the view covers 2h / sin(theta) of ground, so
            // the camera stops that much short.
            controller->camera_inner_right_top_.z =
                max_z_ - 2.f * h / std::sin(theta) + controller->camera_inner_left_bottom_.z;
        }
    }

    if (tileTemplate) {
        for (int i = 0; i < number_tiles_z; ++i) {
            for (int j = 0; j < number_tiles_x; ++j) {
                eng::GameObject* tile = tileTemplate->Instantiate();
                if (!tile) continue;
                eng::Transform* t = tile->transform();
                t->SetLocalScale({1, k, 1});
                t->Translate({static_cast<float>(j), -static_cast<float>(i) * k, 0});
                t->SetParent(self);
                // The tile finds its picture by this name, and loads only a frame after becoming
                // visible, when the name is set.
                tile->SetName(TileName(i, j));
            }
        }
    }

    self->SetLocalScale({u, 1, u});
    // Quads are centred on their origin, hence the half tile. With 4 rows, row 0 is centred at 3.5
    // * k * u and row 3 at 0.5 * k * u.
    self->Translate({u * 0.5f, 0, -0.5f * u * k + k * u * static_cast<float>(number_tiles_z)});
}
