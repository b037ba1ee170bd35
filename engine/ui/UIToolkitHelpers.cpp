/*
 * Stateless helpers that measure widgets, convert colours to and from hex text, and create, remove
 * and adjust objects in the hierarchy. The colour-run functions build on ColorToHex, and creating
 * a copy of a template under a parent uses the recursive SetLayer. The object tools that take a
 * GameObject or Transform pointer accept null.
 */
#include "engine/ui/UIToolkitHelpers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/assets/Asset.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Text.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng {

Bounds NGUIMath::CalculateRelativeWidgetBounds(const Transform* relativeTo, const Transform* content) {
    Bounds b;
    if (!relativeTo || !content) return b;
    bool any = false;
    for (UIWidget* w : content->gameObject()->GetComponentsInChildren<UIWidget>()) {
        if (!w->GetEnabled()) continue;
        // Each corner is tested because a rotation between the two spaces can make any of them the
        // extreme. The first one starts a zero-sized box, so the origin isn't included by
        // accident.
        for (Vector3 corner : w->worldCorners()) {
            const Vector3 p = relativeTo->InverseTransformPoint(corner);
            if (!any)
                b = Bounds(p, Vector3(0));
            else
                b.Encapsulate(p);
            any = true;
        }
    }
    return b;
}

int NGUIMath::RepeatIndex(int value, int max) {
    if (max < 1) return 0;
    // The C++ remainder takes the sign of the dividend: -1 with max 5 gives -1, which becomes 4.
    // The guard above also prevents division by zero.
    const int r = value % max;
    return r < 0 ? r + max : r;
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Color NGUIMath::HexToColor(const std::string& hex) {
    // The length check guarantees that every digit has a partner. Six digits leave alpha at 1, and
    // one bad digit discards the whole colour.
    if (hex.size() != 6 && hex.size() != 8) return {1, 1, 1, 1};
    float parts[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return {1, 1, 1, 1};
        parts[i / 2] = static_cast<float>(hi * 16 + lo) / 255.f;
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

std::string NGUIMath::ColorToHex(Color c) {
    // Clamping keeps each channel to two digits, so the eight digits and the terminator fill buf
    // exactly. A channel of 0.5 rounds to 128, written as "80".
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    char buf[9];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return buf;
}

std::string NGUIText::StripSymbols(const std::string& text) {
    return StripMarkup(text);
}

std::string NGUIText::EncodeColor(Color c) {
    // Alpha is cut off because the run's tag holds only six digits.
    return NGUIMath::ColorToHex(c).substr(0, 6);
}

std::string NGUIText::EncodeColor(const std::string& text, Color c) {
    return "[" + EncodeColor(c) + "]" + text + "[-]";
}

// Markup is counted like any other text, so strip it first to count visible characters.
int NGUIText::CharacterCount(const std::string& text) {
    int n = 0;
    for (std::size_t i = 0; i < text.size(); i += Utf8CharLength(text, i)) ++n;
    return n;
}

GameObject* NGUITools::AddChild(GameObject* parent) {
    auto* go = GameObject::Create("GameObject");
    if (parent) {
        go->transform()->SetParent(parent->transform());
        go->SetLayer(parent->GetLayer());
    }
    // Set after parenting, so the zero is relative to the new parent.
    go->transform()->SetLocalPosition(Vector3(0));
    return go;
}

// Unlike the overload above, this leaves the position as Instantiate set it and applies the layer
// to the whole copy.
GameObject* NGUITools::AddChild(GameObject* parent, const PrefabAsset& prefab) {
    GameObject* go = prefab.Instantiate(parent ? parent->transform() : nullptr);
    if (go && parent) SetLayer(go, parent->GetLayer());
    return go;
}

void NGUITools::SetActive(GameObject* go, bool state) {
    if (go) go->SetActive(state);
}

bool NGUITools::GetActive(GameObject* go) {
    return go && go->activeInHierarchy();
}

void NGUITools::Destroy(GameObject* go) {
    if (!go) return;
    // Detaching lowers the parent's child count at once, though destruction comes later. The loop
    // in DestroyChildren needs this to end.
    go->transform()->SetParent(nullptr);
    GameObject::Destroy(go);
}

void NGUITools::DestroyChildren(Transform* t) {
    if (!t) return;
    while (t->GetChildCount() > 0) Destroy(t->GetChild(0)->gameObject());
}

int NGUITools::CalculateNextDepth(GameObject* go) {
    if (!go) return 0;
    // Starting at -1 makes the result 0 when there are no widgets. Depths 3 and 7 give 8, the next
    // free depth above them; panel depths are not considered.
    int depth = -1;
    for (UIWidget* w : go->GetComponentsInChildren<UIWidget>(true)) depth = std::max(depth, w->depth);
    return depth + 1;
}

void NGUITools::AdjustDepth(GameObject* go, int adjustment) {
    if (!go) return;
    // Adding the same amount everywhere preserves the relative order inside the object.
    for (UIPanel* p : go->GetComponentsInChildren<UIPanel>(true)) p->depth += adjustment;
    for (UIWidget* w : go->GetComponentsInChildren<UIWidget>(true)) w->depth += adjustment;
}

void NGUITools::SetLayer(GameObject* go, int layer) {
    if (!go) return;
    go->SetLayer(layer);
    for (int i = 0; i < go->transform()->GetChildCount(); ++i)
        SetLayer(go->transform()->GetChild(i)->gameObject(), layer);
}

}  // namespace eng
