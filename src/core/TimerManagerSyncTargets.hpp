#pragma once
// What the per-character timer's position sync asks of its partners on the same object. The
// movement sync component and the navigation component implement these; the timer component
// finds them among the object's components.
#include "engine/math/Math.hpp"
#include "src/network/PositionSyncSender.hpp"

/// The navigation component: the destination being walked to, if any.
class IRunDestinationSource {
  public:
    virtual ~IRunDestinationSource() = default;
    virtual bool HasRunDestination() const = 0;
    /// The accepted destination; meaningful while HasRunDestination().
    virtual eng::Vector3 RunDestination() const = 0;
};
