#pragma once
// What the per-character timer's position sync asks of its partners on the same object. The
// movement sync component and the navigation component implement these; the timer component
// finds them among the object's components.
#include "engine/math/Math.hpp"

/// The movement sync component: sends the hero's position and run destination to the server.
class IPositionSyncSender {
public:
    virtual ~IPositionSyncSender() = default;
    virtual void SyncPosition(eng::Vector3 pos) = 0;
    virtual void SyncRun(eng::Vector3 pos) = 0;
};

/// The navigation component: the destination being walked to, if any.
class IRunDestinationSource {
public:
    virtual ~IRunDestinationSource() = default;
    virtual bool HasRunDestination() const = 0;
    /// The accepted destination; meaningful while HasRunDestination().
    virtual eng::Vector3 RunDestination() const = 0;
};
