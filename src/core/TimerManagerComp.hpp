#pragma once
// A few interval timers on a character's object, keyed by eTimer, each bound to a fixed callback
// of the component. eTimer_SynPosition makes the hero report its position (and its run
// destination) at a steady rate. Stepped by the frame's scaled delta time while enabled.
#include <cstdint>
#include <functional>
#include <map>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"
#include "src/core/TimerManagerSyncTargets.hpp"

enum eTimer : std::int32_t {
    eTimer_SynPosition = 0,
};

class TimerManagerComp : public eng::Behaviour {
  public:
    using OnTimerDelegate = std::function<void()>;

    struct TimerItem {
        float life_ = 0;      ///< seconds accumulated
        float interval_ = 1;  ///< seconds
        bool pause_ = false;
        float delay_time_ = 0;  ///< seconds added before the next firing after ResumeTimer
    };

    TimerManagerComp();

    /// Takes the item of `e` or makes one (life 0); sets its interval and delay, keeps its life.
    void AddTimer(eTimer e, float interval, float delay_time);
    void PauseTimer(eTimer e);
    /// The next firing comes delay_time_ + interval_ seconds from now.
    void ResumeTimer(eTimer e);
    void RemoveTimer(eTimer e);
    /// Restarts the interval and fires now.
    void ForceTimer(eTimer e);
    void SetTimerInterval(eTimer e, float interval);

    std::map<eTimer, TimerItem> timers_;
    std::map<eTimer, OnTimerDelegate> callbacks_;
    eng::Vector3 position_last_{0};

  protected:
    void OnEnable() override;
    void Update() override;

  private:
    void SynPosition();
    /// The partner on this object that implements T, kept once found.
    template <class T>
    T* Partner(eng::Ref<eng::Component>& cache);

    eng::Ref<eng::Component> cacheSynComp;
    eng::Ref<eng::Component> cacheNavComp;
};
