#pragma once
// The toolkit's helpers for scripts and for its own layouts: rectangle math, markup text and
// object tools.
#include <string>

#include "engine/math/Math.hpp"
#include "engine/render/Bounds.hpp"

namespace eng {

class GameObject;
class PrefabAsset;
class Transform;

struct NGUIMath {
    /// The box around every widget under `content`, in the space of `relativeTo` (zero when none).
    static Bounds CalculateRelativeWidgetBounds(const Transform* relativeTo, const Transform* content);
    static Bounds CalculateRelativeWidgetBounds(const Transform* content) {
        return CalculateRelativeWidgetBounds(content, content);
    }
    /// A value brought into the range [0, max) by wrapping round.
    static int RepeatIndex(int value, int max);
    /// A colour from its hex digits, "RRGGBB" or "RRGGBBAA" (white when malformed).
    static Color HexToColor(const std::string& hex);
    static std::string ColorToHex(Color c);
};

struct NGUIText {
    /// The text without markup: colours, styles and links.
    static std::string StripSymbols(const std::string& text);
    /// "RRGGBB" of a colour, for a [RRGGBB] run.
    static std::string EncodeColor(Color c);
    /// The text wrapped in a colour run.
    static std::string EncodeColor(const std::string& text, Color c);
    /// Characters (not bytes) in a text.
    static int CharacterCount(const std::string& text);
};

struct NGUITools {
    /// A new child object under `parent`, on its layer, placed at its origin.
    static GameObject* AddChild(GameObject* parent);
    /// A copy of a template under `parent`, on its layer.
    static GameObject* AddChild(GameObject* parent, const PrefabAsset& prefab);
    static void SetActive(GameObject* go, bool state);
    static bool GetActive(GameObject* go);
    /// Detaches and destroys an object at the end of the frame.
    static void Destroy(GameObject* go);
    /// Every child of the object destroyed.
    static void DestroyChildren(Transform* t);
    /// The highest widget or panel depth under the object (0 when none).
    static int CalculateNextDepth(GameObject* go);
    /// Moves the depths of every widget and panel under the object by `adjustment`.
    static void AdjustDepth(GameObject* go, int adjustment);
    /// Marks the layer of the object and all below.
    static void SetLayer(GameObject* go, int layer);
};

}  // namespace eng
