#pragma once
// "Became visible" for anything with world bounds. A renderer derives from VisibilitySource and
// reports its bounds; once per frame, after LateUpdate (cameras have moved), every source is tested
// against every enabled camera that shows its object's layer. When that answer changes, the source
// hears OnVisibilityChanged and its object gets the message "OnBecameVisible" or
// "OnBecameInvisible". A source whose owner is disabled or inactive counts as not visible.
//
//   class MeshRenderer : public eng::Behaviour, public eng::VisibilitySource {
//       bool GetWorldBounds(eng::Bounds& out) const override { ... }
//       eng::Behaviour& VisibilityOwner() override { return *this; }
//   };
#include <cstddef>

#include "engine/render/Bounds.hpp"

namespace eng {

class Behaviour;
class Camera;

class VisibilitySource {
  public:
    VisibilitySource(const VisibilitySource&) = delete;
    VisibilitySource& operator=(const VisibilitySource&) = delete;
    virtual ~VisibilitySource();

    /// World-space bounds now; false when there is nothing to see.
    virtual bool GetWorldBounds(Bounds& out) const = 0;
    /// The component whose object hears the messages and whose enabled state counts.
    virtual Behaviour& VisibilityOwner() = 0;
    /// Seen by some camera at the last test.
    bool isVisible() const { return visible_; }

  protected:
    VisibilitySource();
    /// Called before the object's message.
    virtual void OnVisibilityChanged(bool /*visible*/) {}

  private:
    friend class Visibility;
    int id_ = 0;
    bool visible_ = false;
};

class Visibility {
  public:
    /// Tests every source now. The engine runs this after LateUpdate while any source exists.
    static void Update();
    static std::size_t SourceCount();
};

}  // namespace eng
