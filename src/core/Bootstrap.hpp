#pragma once
// The start-up component on the host object. For now it records that the client started and
// how many frames ran; the hand-over to the scripts builds on it.
#include "engine/core/Component.hpp"

class Bootstrap : public eng::Behaviour {
public:
    long FramesRun() const { return frames_; }
    static void Register();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    long frames_ = 0;
};
