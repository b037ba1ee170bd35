/*
 * Carries calls from the client to the installed backend, and messages from the phone side to an
 * object in the scene. A call runs at once on the caller's thread and its result is checked by the
 * typed wrappers; a message is posted to the main thread, where Deliver looks up the receiver. One
 * mutex guards both the backend pointer and the receiver name, and it is released before a
 * backend's method runs.
 */
#include "engine/device/Phone.hpp"

#include <fmt/format.h>

#include <mutex>

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/World.hpp"
#include "engine/device/PhoneStandIn.hpp"

namespace eng {
namespace {

constexpr const char* kDefaultReceiver = "SDK";

struct PhoneState {
    std::mutex mutex;  // guards the backend pointer; calls themselves run on the main thread
    std::unique_ptr<PhoneBackend> backend;
    std::string receiver = kDefaultReceiver;
};

PhoneState& State() {
    static PhoneState state;
    return state;
}

// Takes the first match in World order, so with two active carriers the later one hears nothing.
// The pointer does not own the object; use it at once.
GameObject* FindReceiver(const std::string& componentType) {
    for (const auto& go : World::Instance().Objects()) {
        if (go->IsDestroyQueued() || !go->activeInHierarchy()) continue;
        if (go->GetComponent(componentType)) return go.get();
    }
    return nullptr;
}

void Deliver(const std::string& method, const std::string& content) {
    // The receiver is read at delivery, not when the message was queued, so a SetReceiver in
    // between redirects waiting messages.
    const std::string receiver = Phone::Receiver();
    GameObject* target = FindReceiver(receiver);
    if (!target) {
        // The content may carry a login token: it is not logged.
        Debug::LogWarning(
            fmt::format("phone message {0} dropped: no active object carries {1}", method, receiver));
        return;
    }
    try {
        target->SendMessage(method, MessageArg(content), true);
    } catch (const std::exception& e) {
        // A handler that fails loses its message and nothing else.
        Debug::LogError(fmt::format("phone message {0} failed: {1}", method, e.what()));
    }
}

// The stand-in's own messages (the answer to the SDK's start-up, say) are timed from the first
// frame that has an object to hear them, as on a phone they answer that object's own start.
Routine SendWhenHeard(std::vector<PhoneMessage> messages) {
    auto heard = [] { return FindReceiver(Phone::Receiver()) != nullptr; };
    // The messages are a by-value parameter because this routine outlives the call that starts it.
    // The test reads the receiver name afresh, so a later SetReceiver counts.
    co_await Until(heard);
    for (PhoneMessage& m : messages) PhoneStandIn::SendLater(std::move(m));
}

}  // namespace

const char* PhoneTypeName(const PhoneValue& value) {
    static constexpr const char* names[] = {"void", "bool", "int", "long", "double", "string"};
    // The names must keep the order of PhoneValue's alternatives: a std::int64_t has index 3,
    // which gives "long".
    return names[value.index()];
}

std::string PhoneValueText(const PhoneValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int32_t i) const { return std::to_string(i); }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return fmt::format("{}", d); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

void Phone::UseBackend(std::unique_ptr<PhoneBackend> backend) {
    std::lock_guard lock(State().mutex);
    State().backend = std::move(backend);
}

PhoneStandIn& Phone::UseStandIn(const std::filesystem::path& file) {
    auto standIn = PhoneStandIn::FromFile(file);
    PhoneStandIn& ref = *standIn;
    // Parsing is finished by now, so a bad file has thrown before the current backend is touched.
    // The reference stays good after the move, until another backend is installed or Reset runs.
    UseBackend(std::move(standIn));
    Debug::Log(fmt::format("phone side: stand-in from {0}", file.string()));
    if (std::string defaults = ref.DescribeDefaults(); !defaults.empty()) Debug::Log(defaults);
    if (ref.StartMessages().empty()) return ref;
    // With a receiver already in the scene the delays count from now; otherwise a routine holds
    // the messages until one appears.
    if (FindReceiver(Receiver())) {
        for (const PhoneMessage& m : ref.StartMessages()) PhoneStandIn::SendLater(m);
    } else {
        RoutineScheduler::Instance().Start(nullptr, SendWhenHeard(ref.StartMessages()));
    }
    return ref;
}

PhoneStandIn& Phone::UseEmptyStandIn() {
    auto standIn = std::make_unique<PhoneStandIn>();
    // Without this, methods in the healthy table would be answered from it.
    standIn->SetUnknown(PhoneStandIn::Unknown::Silent);
    PhoneStandIn& ref = *standIn;
    UseBackend(std::move(standIn));
    return ref;
}

PhoneStandIn& Phone::UseHealthyStandIn() {
    auto standIn = std::make_unique<PhoneStandIn>();
    PhoneStandIn& ref = *standIn;
    UseBackend(std::move(standIn));
    Debug::Log(ref.DescribeDefaults());
    return ref;
}

bool Phone::HasBackend() {
    return Backend() != nullptr;
}

// The lock covers only reading the pointer. The next UseBackend or Reset destroys the object
// behind it, so do not keep it.
PhoneBackend* Phone::Backend() {
    std::lock_guard lock(State().mutex);
    return State().backend.get();
}

PhoneStandIn* Phone::StandIn() {
    return dynamic_cast<PhoneStandIn*>(Backend());
}

PhoneValue Phone::Call(std::string_view method, std::span<const PhoneValue> args) {
    PhoneBackend* backend = Backend();
    if (!backend)
        throw PhoneError(fmt::format("phone call {0} failed: no phone side on this device", method));
    // Called without the mutex held: a backend may itself call Send or Receiver, and the latter
    // takes the same non-recursive mutex.
    return backend->Call(method, args);
}

namespace {
[[noreturn]] void WrongResult(std::string_view method, const PhoneValue& got, const char* expected) {
    throw PhoneError(
        fmt::format("phone call {0} answered {1}, {2} expected", method, PhoneTypeName(got), expected));
}
}  // namespace

bool Phone::CallBool(std::string_view method, std::initializer_list<PhoneValue> args) {
    PhoneValue r = Call(method, args);
    if (std::holds_alternative<std::monostate>(r)) return false;
    if (auto* b = std::get_if<bool>(&r)) return *b;
    WrongResult(method, r, "bool");
}

std::int64_t Phone::CallLong(std::string_view method, std::initializer_list<PhoneValue> args) {
    PhoneValue r = Call(method, args);
    if (std::holds_alternative<std::monostate>(r)) return 0;
    if (auto* i = std::get_if<std::int32_t>(&r)) return *i;
    if (auto* l = std::get_if<std::int64_t>(&r)) return *l;
    WrongResult(method, r, "long");
}

std::string Phone::CallString(std::string_view method, std::initializer_list<PhoneValue> args) {
    PhoneValue r = Call(method, args);
    if (std::holds_alternative<std::monostate>(r)) return {};
    if (auto* s = std::get_if<std::string>(&r)) return *s;
    WrongResult(method, r, "string");
}

void Phone::SetReceiver(std::string componentType) {
    std::lock_guard lock(State().mutex);
    State().receiver = std::move(componentType);
}

std::string Phone::Receiver() {
    std::lock_guard lock(State().mutex);
    return State().receiver;
}

void Phone::Send(std::string method, std::string content) {
    // The closure owns both strings, since the caller's may be gone when it runs.
    MainThread::Post(
        [method = std::move(method), content = std::move(content)] { Deliver(method, content); });
}

// Messages already posted are not withdrawn here; when delivered, they look for the default
// receiver.
void Phone::Reset() {
    std::lock_guard lock(State().mutex);
    State().backend.reset();
    State().receiver = kDefaultReceiver;
}

}  // namespace eng
