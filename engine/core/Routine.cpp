/*
 * Runs coroutines from the frame loop. Start wraps a routine in a heap-held task and runs it to
 * its first wait; the wait awaiter records on the task what it waits for and which coroutine to
 * resume, and ResumeFrameWaits or ResumeEndOfFrame later continues that leaf. Nested routines
 * share one task: awaiting a child moves the leaf inward, and finishing it moves the leaf back
 * out. Finished and stopped tasks are flagged first and erased later by Compact.
 */
#include "engine/core/Routine.hpp"

#include <algorithm>

#include "engine/core/Component.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"

namespace eng {

// Returning the parent's handle continues it inside the same resume() call. With no parent this is
// the root, so the task is marked done and the no-op handle gives control back to Resume. The
// finished frame stays suspended here, which keeps its stored error readable until the Routine
// destroys it.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& promise = h.promise();
    if (promise.continuation) {
        if (promise.task) promise.task->leaf = promise.continuation;
        return promise.continuation;
    }
    if (promise.task) promise.task->done = true;
    return std::noop_coroutine();
}

Routine& Routine::operator=(Routine&& other) noexcept {
    // Without this check a self-move would destroy the frame and then keep its dangling handle.
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    auto& child = handle_.promise();
    // The child inherits the parent's task, so its own waits land on the same record. It was
    // created suspended, and returning its handle is what starts it.
    child.continuation = parent;
    child.task = parent.promise().task;
    if (child.task) child.task->leaf = handle_;
    return handle_;
}

void Routine::await_resume() {
    // A child's exception surfaces at the parent's co_await, where it can be caught. If it is not,
    // it is stored in the parent's promise and climbs the same way to the root, where Resume logs
    // it.
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

void detail::WaitAwaiter::await_suspend(Routine::Handle h) const {
    RoutineTask* task = h.promise().task;
    if (!task) return;  // not started through the scheduler: nothing will resume it
    task->leaf = h;
    task->wait = kind;
    switch (kind) {
        case WaitKind::NextFrame:
            task->frame = Time::frameCount;
            break;
        case WaitKind::Seconds:
            // The deadline is fixed at suspension: Seconds(0.5) at time 2.0 stores 2.5, and the
            // first frame pass at or after 2.5 resumes it.
            task->until = Time::time + amount;
            break;
        case WaitKind::SecondsRealtime:
            task->until = Time::unscaledTime + amount;
            break;
        case WaitKind::Until:
            task->predicate = predicate;
            break;
        default:
            break;
    }
}

detail::WaitAwaiter NextFrame() {
    return {WaitKind::NextFrame};
}
detail::WaitAwaiter Seconds(double seconds) {
    return {WaitKind::Seconds, seconds};
}
detail::WaitAwaiter SecondsRealtime(double seconds) {
    return {WaitKind::SecondsRealtime, seconds};
}
detail::WaitAwaiter EndOfFrame() {
    return {WaitKind::EndOfFrame};
}
detail::WaitAwaiter UntilPredicate(std::function<bool()> predicate) {
    return {WaitKind::Until, 0, std::move(predicate)};
}

RoutineScheduler& RoutineScheduler::Instance() {
    static RoutineScheduler scheduler;
    return scheduler;
}

RoutineId RoutineScheduler::Start(Behaviour* owner, Routine routine) {
    if (!routine.Valid()) return {};
    auto task = std::make_unique<RoutineTask>();
    task->id = nextId_++;
    task->owner = owner;
    // Remembered apart from the reference, so that an owner destroyed later can be told from a
    // routine started without one.
    task->hasOwner = owner != nullptr;
    task->root = std::move(routine);
    task->root.handle_.promise().task = task.get();
    task->leaf = task->root.handle_;
    // The routine may start others and make tasks_ reallocate; the task itself lives on the heap,
    // so this pointer stays good.
    RoutineTask* raw = task.get();
    tasks_.push_back(std::move(task));
    Resume(*raw);
    RoutineId id{raw->id};
    if (raw->done && depth_ == 0) Compact();
    return id;
}

void RoutineScheduler::Resume(RoutineTask& task) {
    // Cleared before resuming, because the coroutine writes its next wait during resume();
    // clearing afterwards would lose it.
    task.wait = WaitKind::None;
    task.predicate = nullptr;
    // While this is above zero, Start, Stop and StopAll only flag tasks, so a routine that stops
    // itself does not have its frame destroyed while it is running.
    ++depth_;
    task.leaf.resume();
    --depth_;
    if (task.done) {
        if (auto& error = task.root.handle_.promise().error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                Debug::Write(LogType::Exception, std::string("routine ended by an exception: ") + e.what());
                Debug::ObserveException(e);
            } catch (...) {
                Debug::Write(LogType::Exception, "routine ended by an unknown exception");
            }
        }
    }
}

// A routine that stops itself still runs on to its next wait; after that the passes skip it.
void RoutineScheduler::Stop(RoutineId id) {
    for (auto& t : tasks_)
        if (t->id == id.value) t->stopped = true;
    if (depth_ == 0) Compact();
}

void RoutineScheduler::StopAll(const Behaviour* owner) {
    for (auto& t : tasks_)
        if (t->hasOwner && t->owner.GetHandle() == owner->GetHandle()) t->stopped = true;
    if (depth_ == 0) Compact();
}

void RoutineScheduler::ResumeFrameWaits() {
    // Routines started during this pass wait for the next one.
    std::size_t count = tasks_.size();
    // Indexing survives the vector growing when a resumed routine starts another, where an
    // iterator would not.
    for (std::size_t i = 0; i < count; ++i) {
        RoutineTask& t = *tasks_[i];
        if (t.done || t.stopped) continue;
        if (t.hasOwner && !t.owner) {
            t.stopped = true;
            continue;
        }
        bool ready = false;
        switch (t.wait) {
            case WaitKind::NextFrame:
                // Suspended on frame 10, it is ready from frame 11, however many passes run within
                // frame 10.
                ready = Time::frameCount > t.frame;
                break;
            case WaitKind::Seconds:
                ready = Time::time >= t.until;
                break;
            case WaitKind::SecondsRealtime:
                ready = Time::unscaledTime >= t.until;
                break;
            case WaitKind::Until:
                try {
                    ready = t.predicate && t.predicate();
                } catch (const std::exception& e) {
                    Debug::LogException(e);
                    t.stopped = true;
                }
                break;
            case WaitKind::None:
                ready = false;
                break;
            case WaitKind::EndOfFrame:
                ready = false;
                break;
        }
        if (ready) Resume(t);
    }
    Compact();
}

// A routine that awaits EndOfFrame again when resumed here is visited once per pass, so it waits
// for the next call.
void RoutineScheduler::ResumeEndOfFrame() {
    std::size_t count = tasks_.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineTask& t = *tasks_[i];
        if (t.done || t.stopped || t.wait != WaitKind::EndOfFrame) continue;
        if (t.hasOwner && !t.owner) {
            t.stopped = true;
            continue;
        }
        Resume(t);
    }
    Compact();
}

void RoutineScheduler::Compact() {
    std::erase_if(tasks_, [](const std::unique_ptr<RoutineTask>& t) { return t->done || t->stopped; });
}

std::size_t RoutineScheduler::Count() const {
    return std::count_if(tasks_.begin(), tasks_.end(), [](auto& t) { return !t->done && !t->stopped; });
}

void RoutineScheduler::Clear() {
    tasks_.clear();
}

}  // namespace eng
