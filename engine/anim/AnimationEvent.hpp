#pragma once
// One animation event as its receivers see it: the handler's name and three parameters.
#include <string>
#include <string_view>

#include "engine/core/Object.hpp"

namespace eng {

/// Delivered by name (GameObject::SendMessage) with a pointer to itself as the argument.
class AnimationEvent final : public Object {
  public:
    AnimationEvent() = default;
    AnimationEvent(std::string function, float time, float f = 0, int i = 0, std::string s = {})
        : functionName(std::move(function)),
          floatParameter(f),
          intParameter(i),
          stringParameter(std::move(s)),
          time(time) {}

    std::string_view GetKindName() const override { return "AnimationEvent"; }
    /// Copies the record (the object's identity stays its own).
    void CopyFrom(const AnimationEvent& other) {
        functionName = other.functionName;
        floatParameter = other.floatParameter;
        intParameter = other.intParameter;
        stringParameter = other.stringParameter;
        time = other.time;
    }

    std::string functionName;
    float floatParameter = 0;
    int intParameter = 0;
    std::string stringParameter;
    float time = 0;  ///< seconds into the clip
};

}  // namespace eng
