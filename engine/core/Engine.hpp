#pragma once
// The frame loop. One Step is one frame:
//   main-thread queue and web completions, input, fixed steps (0.02 s), Start and Update, routines,
//   systems (navigation agents, animators), LateUpdate, the overlay, end-of-frame waits, destroys.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace eng {

/// Where a registered system runs within a frame.
enum class FramePhase { FrameStart, Input, AfterUpdate, AfterRoutines, AfterLateUpdate, FrameEnd };

/// What a facility above the core does at fixed points of every frame and at Reset. The core knows
/// no facility: web transfers, the overlay and the application's pacing each register theirs once,
/// from their own file, so a program that links a facility gets its part of the frame.
struct FrameHooks {
    std::function<void()> afterMainThreadQueue;  ///< right after the main-thread queue ran
    std::function<void()> beforeGUI;
    std::function<void()> afterGUI;
    std::function<void()> reset;                        ///< Engine::Reset, after the world is gone
    std::function<int()> targetFrameRate;               ///< the real clock sleeps to hold it (> 0)
    std::function<std::optional<int>()> quitRequested;  ///< an exit code ends Run
};

class Engine {
  public:
    struct RunOptions {
        std::optional<double> fixedDt;    ///< manual clock: this step, no sleeping
        std::optional<long> maxFrames;    ///< stop after this many frames
        std::optional<double> timeLimit;  ///< stop after this much game time (seconds)
    };

    static Engine& Instance();
    /// Tears the engine and the world down to a clean state (tests, shutdown).
    static void Reset();

    /// Manual clock: every frame is exactly dt seconds, and Step never sleeps.
    void UseManualClock(double dt);
    /// Real clock: frames measure real time and sleep to hold the target frame rate.
    void UseRealClock();
    bool IsManualClock() const { return manualDt_.has_value(); }

    /// Runs one frame.
    void Step();
    /// Runs frames until Application::Quit or a limit; returns the exit code (0 for limits).
    int Run(const RunOptions& options);
    long FramesRun() const { return framesRun_; }

    /// Registers a facility's part of the frame, for the life of the process (see FrameHooks).
    static void AddFrameHooks(FrameHooks hooks);

    /// Work for the time a frame would otherwise sleep away (the script collector): called at
    /// the end of each frame of the real clock with the moment the next frame is due, it should
    /// return before then. Nothing is called under the manual clock, which never sleeps.
    using IdleWork = std::function<void(std::chrono::steady_clock::time_point due)>;
    void SetIdleWork(IdleWork work) { idleWork_ = std::move(work); }

    /// Adds a system that runs every frame in the given phase; returns a token for RemoveSystem.
    int AddSystem(FramePhase phase, std::function<void()> system);
    void RemoveSystem(int token);

  private:
    Engine();
    void AdvanceClocks();
    static int TargetFrameRate();
    static std::optional<int> QuitRequested();
    void RunPhase(FramePhase phase);

    struct System {
        int token;
        FramePhase phase;
        std::function<void()> run;
        bool removed = false;
    };
    // Boxed, so that a system may add or remove systems while it runs; removed ones are let go
    // once no phase is running.
    std::vector<std::unique_ptr<System>> systems_;
    int phaseDepth_ = 0;
    bool systemsRemoved_ = false;
    int nextToken_ = 1;
    std::optional<double> manualDt_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastFrame_;
    std::chrono::steady_clock::time_point nextFrameDue_;
    bool firstFrame_ = true;
    long framesRun_ = 0;
    IdleWork idleWork_;
};

}  // namespace eng
