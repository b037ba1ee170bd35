/*
 * Steps a smoothed value around its list of keys: the constructor places it on the first key, and
 * each Update moves it toward the current one.
 */
#include "src/camera/SmoothValuef.hpp"

#include <cmath>
#include <limits>

#include "engine/math/Math.hpp"

SmoothValuef::SmoothValuef(std::vector<float> keys, float smoothTime)
    : dst_(std::move(keys)), time_(smoothTime) {
    if (!dst_.empty()) current_ = dst_.front();
}

void SmoothValuef::Update(float deltaTime) {
    if (dst_.empty()) return;
    const int count = static_cast<int>(dst_.size());
    // A list shorter than the index (one key) would otherwise be read past its end.
    if (dst_sequence_ < 0 || dst_sequence_ >= count) dst_sequence_ = 0;
    // With keys 0 and 1 and the value at 0.995, the gap of 0.005 turns the index from 1 back to 0.
    if (std::abs(current_ - dst_[static_cast<std::size_t>(dst_sequence_)]) <= 0.01f) {
        dst_sequence_ = (dst_sequence_ + 1) % count;
        velocity_ = 0;
    }
    current_ = eng::Math::SmoothDamp(current_, dst_[static_cast<std::size_t>(dst_sequence_)], velocity_,
                                     time_, std::numeric_limits<float>::infinity(), deltaTime);
}
