#pragma once
// Layout of a tiled 2D scene as an asset: layers of image quads, plus the models and effects it
// uses. Plain data; tools write it and the scene code reads it.
#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace Zen {

struct SceneData {
    struct Quad {
        bool loaded_ = false;
        std::string name;
        std::string image_;
        glm::vec3 position_{0.0f};
        glm::vec3 scale_{0.0f};
    };

    struct Layer {
        std::string name;
        float scroll_speed_x_ = 0.0f;
        float scroll_speed_y_ = 0.0f;
        glm::vec3 position_{0.0f};
        std::vector<Quad> quads_;
    };

    std::vector<Layer> layers_;
    std::vector<std::string> models_;
    std::vector<std::string> effects_;
};

}  // namespace Zen
