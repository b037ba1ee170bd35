/*
 * Drives the program frame by frame: Step advances the clocks, then calls the hooks, phase
 * systems, world and routine scheduler in a fixed order, and Run repeats Step until a limit or an
 * exit code. Hooks sit in a process-wide list that Reset keeps, while systems belong to the one
 * Engine object and go with it. Time's static fields carry the clock results from AdvanceClocks to
 * the rest of the frame.
 */
#include "engine/core/Engine.hpp"

#include <memory>
#include <thread>

#include "engine/core/Assert.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/World.hpp"

namespace eng {

namespace {
std::unique_ptr<Engine>& TheEngine() {
    static std::unique_ptr<Engine> engine;
    return engine;
}

// Filled before main by the facilities' own files; read on the main thread only.
std::vector<FrameHooks>& Hooks() {
    // A function-local static is built on first use, so another file's static initialiser can
    // register hooks whatever the initialisation order.
    static std::vector<FrameHooks> hooks;
    return hooks;
}

template <class Member>
void RunHooks(Member member) {
    for (const FrameHooks& h : Hooks())
        if (h.*member) (h.*member)();
}
}  // namespace

void Engine::AddFrameHooks(FrameHooks hooks) {
    Hooks().push_back(std::move(hooks));
}

// The first hook that supplies a rate decides, even when it answers 0; later ones are not asked.
int Engine::TargetFrameRate() {
    for (const FrameHooks& h : Hooks())
        if (h.targetFrameRate) return h.targetFrameRate();
    return 0;
}

// Unlike the rate, a hook answering nullopt passes the question on to the next one.
std::optional<int> Engine::QuitRequested() {
    for (const FrameHooks& h : Hooks())
        if (h.quitRequested)
            if (auto code = h.quitRequested()) return code;
    return std::nullopt;
}

Engine::Engine() : start_(std::chrono::steady_clock::now()), lastFrame_(start_), nextFrameDue_(start_) {
    MainThread::BindToCurrentThread();
}

Engine& Engine::Instance() {
    auto& e = TheEngine();
    if (!e) e.reset(new Engine());
    return *e;
}

void Engine::Reset() {
    World::Reset();
    RunHooks(&FrameHooks::reset);
    RoutineScheduler::Instance().Clear();
    MainThread::Clear();
    Time::Reset();
    // The engine goes last; the next Instance call builds a fresh one, with no systems, the real
    // clock and the frame count at zero.
    TheEngine().reset();
}

void Engine::UseManualClock(double dt) {
    manualDt_ = dt;
}
void Engine::UseRealClock() {
    manualDt_.reset();
}

int Engine::AddSystem(FramePhase phase, std::function<void()> system) {
    int token = nextToken_++;
    systems_.push_back(std::make_unique<System>(System{token, phase, std::move(system)}));
    return token;
}

void Engine::RemoveSystem(int token) {
    for (auto& s : systems_)
        if (s->token == token) {
            // Only flagged here: a system may be removing itself, and erasing it now would destroy
            // the callable that is running and shift the indexes RunPhase walks by.
            s->removed = true;
            systemsRemoved_ = true;
        }
    if (phaseDepth_ == 0) {
        std::erase_if(systems_, [](const auto& s) { return s->removed; });
        systemsRemoved_ = false;
    }
}

void Engine::RunPhase(FramePhase phase) {
    // No copy of the callable per frame: a frame of the loop allocates nothing by itself.
    ++phaseDepth_;
    // Walks by index and rereads the size, because a running system may add others and make the
    // vector reallocate. One added for this same phase still runs in this pass.
    for (std::size_t i = 0; i < systems_.size(); ++i) {
        System& system = *systems_[i];
        if (system.phase != phase || system.removed) continue;
        try {
            system.run();
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
    // Phases can nest when a system steps the engine, so only the outermost one sweeps.
    if (--phaseDepth_ == 0 && systemsRemoved_) {
        std::erase_if(systems_, [](const auto& s) { return s->removed; });
        systemsRemoved_ = false;
    }
}

void Engine::AdvanceClocks() {
    double realDelta;
    auto now = std::chrono::steady_clock::now();
    if (manualDt_) {
        realDelta = *manualDt_;
    } else {
        realDelta = firstFrame_ ? 0.0 : std::chrono::duration<double>(now - lastFrame_).count();
        lastFrame_ = now;
    }
    if (firstFrame_) realDelta = manualDt_ ? *manualDt_ : 0.0;
    firstFrame_ = false;
    // On the real clock a long stall counts as at most maximumDeltaTime, which also bounds the
    // fixed steps needed to catch up. A manual step is taken as given.
    double unscaled = std::min(realDelta, manualDt_ ? realDelta : Time::maximumDeltaTime);
    Time::unscaledDeltaTime = unscaled;
    Time::unscaledTime += unscaled;
    // Only game time is scaled: an unscaled 0.02 s at timeScale 0.5 moves Time::time by 0.01.
    Time::deltaTime = unscaled * Time::timeScale;
    Time::time += Time::deltaTime;
    Time::realtimeSinceStartup =
        manualDt_ ? Time::unscaledTime : std::chrono::duration<double>(now - start_).count();
    ++Time::frameCount;
}

void Engine::Step() {
    VOR_ASSERT_MAIN_THREAD("Engine::Step");
    AdvanceClocks();
    World& world = World::Instance();

    MainThread::RunPending();
    RunHooks(&FrameHooks::afterMainThreadQueue);
    RunPhase(FramePhase::FrameStart);
    RunPhase(FramePhase::Input);

    world.RunStarts();
    // Fixed steps catch game time up in 0.02 s increments.
    if (Time::fixedDeltaTime > 0) {
        // The remainder carries over: from zero, with 0.05 s frames and 0.02 s steps, the first
        // frame runs two steps (to 0.04) and the second three (to 0.10). The small tolerance keeps
        // rounding in the sums from delaying a step by a frame.
        while (Time::fixedTime + Time::fixedDeltaTime <= Time::time + 1e-9) {
            Time::fixedTime += Time::fixedDeltaTime;
            Time::inFixedStep = true;
            world.RunFixedUpdate();
            Time::inFixedStep = false;
        }
    }
    // Repeated so that objects made during the fixed steps can start before this frame's update.
    world.RunStarts();
    world.RunUpdate();
    RunPhase(FramePhase::AfterUpdate);
    RoutineScheduler::Instance().ResumeFrameWaits();
    RunPhase(FramePhase::AfterRoutines);
    world.RunLateUpdate();
    RunPhase(FramePhase::AfterLateUpdate);

    RunHooks(&FrameHooks::beforeGUI);
    world.RunGUI();
    RunHooks(&FrameHooks::afterGUI);

    RoutineScheduler::Instance().ResumeEndOfFrame();
    RunPhase(FramePhase::FrameEnd);
    world.FlushDestroys();
    ++framesRun_;

    if (const int rate = manualDt_ ? 0 : TargetFrameRate(); rate > 0) {
        // Hold the target rate: sleep until the next frame is due, without drifting.
        auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / rate));
        auto now = std::chrono::steady_clock::now();
        // Counted from the previous due time, not from now, so oversleeping does not add up. At 50
        // frames a second, a 25 ms frame ends 5 ms late and the next one makes it up.
        nextFrameDue_ += frame;
        if (nextFrameDue_ < now - frame) nextFrameDue_ = now;  // fell far behind: do not rush
        if (idleWork_ && nextFrameDue_ > now) idleWork_(nextFrameDue_);
        std::this_thread::sleep_until(nextFrameDue_);
    }
}

int Engine::Run(const RunOptions& options) {
    if (options.fixedDt) UseManualClock(*options.fixedDt);
    // Time spent before the loop must not count as lag.
    nextFrameDue_ = std::chrono::steady_clock::now();
    while (true) {
        // Checked before stepping, so a limit of 0 runs no frame. The count covers the engine's
        // whole life, including frames stepped before Run.
        if (options.maxFrames && framesRun_ >= *options.maxFrames) return QuitRequested().value_or(0);
        // Ten steps of 0.1 sum to just under 1.0; without the tolerance a one-second limit would
        // run an eleventh frame.
        if (options.timeLimit && Time::time >= *options.timeLimit - 1e-9) return QuitRequested().value_or(0);
        Step();
        if (auto code = QuitRequested()) return *code;
    }
}

}  // namespace eng
