#pragma once
// The immediate-mode overlay: behaviours add labels in OnGUI; the list holds the last frame's.
#include <string>
#include <vector>

#include "engine/math/Math.hpp"

namespace eng {

struct OverlayLabel {
    Rect rect;
    std::string text;
    Color color{1, 1, 1, 1};
};

class Overlay {
  public:
    static void Label(Rect rect, std::string text, Color color = {1, 1, 1, 1});
    /// The labels drawn in the last completed overlay pass.
    static const std::vector<OverlayLabel>& Labels();
    static void BeginFrame();
    static void EndFrame();
    static void Clear();
};

}  // namespace eng
