#pragma once
// Scroll views move their panel (and move its clip offset the other way, so the clip region stays
// on screen); drag-scroll elements pass drags of their touch to a scroll view; a spring panel
// eases a panel to a local position.
#include <functional>

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/math/Math.hpp"

namespace eng {

class UIPanel;
class GameObject;

class UIProgressBar;

class UIScrollView : public Behaviour {
  public:
    /// Bars that show (and set) the drag amount along each axis; their barSize is the share of
    /// the content the clip region shows.
    Ref<UIProgressBar> horizontalScrollBar;
    Ref<UIProgressBar> verticalScrollBar;
    /// Scroll callbacks: a drag of the content starts, a drag ends, the content moves.
    std::function<void()> onDragStarted;
    std::function<void()> onDragFinished;
    std::function<void()> onMomentumMove;
    bool isDragging() const { return dragging_; }
    /// A press on the content begins (true) or ends (false).
    void Press(bool pressed);
    /// Brings the bars to the content's current place.
    void UpdateScrollbars();
    enum class Movement { Horizontal, Vertical, Unrestricted, Custom };
    Movement movement = Movement::Horizontal;
    UIPanel* panel() const;
    bool canMoveHorizontally() const { return movement != Movement::Vertical; }
    bool canMoveVertically() const { return movement != Movement::Horizontal; }
    /// Moves the panel by a local offset and the clip offset the other way.
    void MoveRelative(Vector3 delta);
    /// A drag of the touch, in virtual pixels, restricted to the movement.
    void Drag(Vector2 delta);
    /// Places the content: 0 shows its left (top) edge, 1 its right (bottom) edge.
    void SetDragAmount(float x, float y);
    /// The last amounts given to SetDragAmount.
    Vector2 dragAmount() const { return dragAmount_; }
    /// The widgets' extent under the panel, in panel space: (min x, min y, max x, max y).
    bool ContentBounds(Vector2& min, Vector2& max) const;

  protected:
    void Start() override;

  private:
    bool pressed_ = false;
    bool dragging_ = false;
    bool updatingBars_ = false;
    Vector2 dragAmount_{0};
};

/// Drags on this object scroll a scroll view. A page-controlled element leaves page snapping to
/// the view: its presses and releases go to the view's object as "OnItemPressed" (bool).
class UIDragScrollView : public Behaviour {
  public:
    Ref<UIScrollView> scrollView;  ///< found among the parents when not set (or once it is gone)
    bool pageControlled = false;
    UIScrollView* GetScrollView();
    bool OnMessage(std::string_view name, const MessageArg& arg) override;
};

class SpringPanel : public Behaviour {
  public:
    Vector3 target{0};
    float strength = 10;
    std::function<void()> onFinished;
    /// Starts (or redirects) the spring of the object's panel.
    static SpringPanel* Begin(GameObject* go, Vector3 pos, float strength);

  protected:
    void Update() override;
};

}  // namespace eng
