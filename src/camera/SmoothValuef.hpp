#pragma once
// A value that sweeps through a cycle of key values with critically damped smoothing: it heads for
// dst_[dst_sequence_], and once within 0.01 of it turns to the next key (wrapping) from rest.
#include <vector>

class SmoothValuef {
  public:
    float current_ = 0;
    std::vector<float> dst_;
    int dst_sequence_ = 1;  ///< index of the key being approached
    float velocity_ = 0;
    float time_ = 0;  ///< smoothing time, seconds

    SmoothValuef() = default;
    /// Starts at the first key, heading for the second.
    SmoothValuef(std::vector<float> keys, float smoothTime);

    /// One frame of deltaTime seconds. Without keys nothing moves.
    void Update(float deltaTime);
};
