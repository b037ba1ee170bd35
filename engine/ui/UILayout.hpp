#pragma once
// Containers that place their children: grids (fixed cells), tables (cells sized to their
// content), wrap content (a few items re-used along an endless scroll view) and centring on the
// child nearest to a scroll view's centre.
#include <functional>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng {

class Transform;
class UIScrollView;

/// How a grid or table orders its children before placing them: as they are, by name, by their
/// current x (left first), by their current y (top first), or by the script's comparison.
enum class UISorting { None, Alphabetic, Horizontal, Vertical, Custom };

/// Sorts children the way UISorting says; custom compares two objects (negative: a first).
void SortChildren(std::vector<Transform*>& list, UISorting sorting,
                  const std::function<int(GameObject*, GameObject*)>& custom);

/// A container that lays its children out: those that take part (the active ones with
/// hideInactive), in the order of `sorting`, on Reposition, when it starts and at the next update
/// after repositionNow is set; onReposition follows each layout (a grid or table callback).
class UILayoutContainer : public UIWidgetContainer {
  public:
    UISorting sorting = UISorting::None;
    bool hideInactive = true;
    bool repositionNow = false;
    std::function<void()> onReposition;
    std::function<int(GameObject*, GameObject*)> onCustomSort;
    /// The children that take part, in layout order.
    std::vector<Transform*> GetChildList() const;
    void Reposition();

  protected:
    virtual void Place(const std::vector<Transform*>& list) = 0;
    void Start() override { Reposition(); }
    void Update() override;
};

/// Places its children on cells of cellWidth x cellHeight: along a row (Horizontal) or down a
/// column (Vertical), starting a new line after maxPerLine (0: one line). The first cell is at
/// the origin and the cells grow right and down; the pivot moves the whole block so that this
/// point of it sits at the origin.
class UIGrid : public UILayoutContainer {
  public:
    enum class Arrangement { Horizontal, Vertical };
    Arrangement arrangement = Arrangement::Horizontal;
    UIPivot pivot = UIPivot::TopLeft;
    int maxPerLine = 0;
    float cellWidth = 200;
    float cellHeight = 200;

  protected:
    void Place(const std::vector<Transform*>& list) override;
};

/// Places its children in rows of `columns` cells (0: all in one row): each column as wide as its
/// widest child, each row as high as its highest, with padding on every side of a cell; rows go
/// down (or up) from the origin. A child's size is the box around its widgets.
class UITable : public UILayoutContainer {
  public:
    enum class Direction { Down, Up };
    int columns = 0;
    Direction direction = Direction::Down;
    Vector2 padding{0};

  protected:
    void Place(const std::vector<Transform*>& list) override;
};

/// Re-uses its children as the items of a longer list inside a scroll view: each child that
/// leaves the panel's clip region on one side moves to the other end of the row of children and
/// gets a new item index (onInitializeItem: the child, its place among the children, the item
/// index from 0 along the scroll direction). minIndex..maxIndex bounds the item indexes when
/// they differ.
class UIWrapContent : public Behaviour {
  public:
    int itemSize = 100;
    int minIndex = 0;
    int maxIndex = 0;
    /// A wrap-content callback.
    std::function<void(GameObject*, int, int)> onInitializeItem;
    /// Lines the children up from the origin (by name) and gives each its first item.
    void SortAlphabetically();
    /// Lines the children up in their order along the scroll direction.
    void SortBasedOnScrollMovement();
    /// Moves the children that have left the clip region.
    void WrapContent();

  protected:
    void Start() override;
    void LateUpdate() override;

  private:
    void Arrange(std::vector<Transform*> list);
    UIScrollView* View() const;
    bool horizontal_ = true;
};

/// Springs the scroll view above so that the child nearest to its centre comes to the centre.
class UICenterOnChild : public Behaviour {
  public:
    float springStrength = 8;
    /// Called with the child being centred (a centring callback).
    std::function<void(GameObject*)> onCenter;
    std::function<void()> onFinished;
    GameObject* centeredObject() const { return centered_.Get(); }
    void Recenter();
    void CenterOn(Transform* target);

  protected:
    void Start() override { Recenter(); }

  private:
    Ref<GameObject> centered_;
};

}  // namespace eng
