/*
 * Compares how far game and real time moved since a shared baseline, and latches once the game
 * side runs ahead.
 */
#include "src/core/ClockGuard.hpp"

bool ClockGuard::Sample(double gameSeconds, double wallSeconds) {
    if (tripped_) return true;
    if (!game0_) {
        game0_ = gameSeconds;
        wall0_ = wallSeconds;
        return false;
    }
    double wall = wallSeconds - *wall0_;
    double game = gameSeconds - *game0_;
    if (wall < 0 || wall > kClockChange) {
        game0_ = gameSeconds;
        wall0_ = wallSeconds;
        return false;
    }
    if (wall < kWindow) return false;
    // A 5-second window allows 5 * 1.25 + 0.5 = 6.75 game seconds.
    if (game > wall * kRatio + kSlack) tripped_ = true;
    game0_ = gameSeconds;
    wall0_ = wallSeconds;
    return tripped_;
}
