#pragma once
// The phone side: methods called by name on the application's main activity, with typed
// arguments and a result, and messages that the phone sends back by method name. A message goes
// to the scene object that carries the receiver component (SetReceiver), through
// GameObject::SendMessage, always on the main thread at the start of a later frame.
//
// Two backends stand behind one interface: the device's own bridge (on a phone build) and the
// stand-in, whose answers and messages come from a JSON file and which records every call.
//
//   eng::Phone::UseStandIn("phone.json");        // --phone FILE
//   eng::PhoneValue uuid = eng::Phone::Call("getUUID");
//   eng::Phone::Send("OnSdkCallback", R"({"type":"init","code":0})");   // from any thread
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng {

/// An argument or a result of a phone-side method; monostate is "no value" (a void method).
using PhoneValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string>;

/// "void", "bool", "int", "long", "double" or "string".
const char* PhoneTypeName(const PhoneValue& value);
/// The value as text, as a phone-side log would show it.
std::string PhoneValueText(const PhoneValue& value);

/// A phone-side call that failed: no such method, a wrong result type, no phone side.
class PhoneError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The phone side as the client sees it.
class PhoneBackend {
  public:
    virtual ~PhoneBackend() = default;
    /// Runs the method on the main activity. Throws PhoneError when the call fails.
    virtual PhoneValue Call(std::string_view method, std::span<const PhoneValue> args) = 0;
    /// For logs: "stand-in", "android", ...
    virtual std::string_view Name() const = 0;
};

class PhoneStandIn;

class Phone {
  public:
    Phone() = delete;

    /// Installs a backend in place of the current one (null: none).
    static void UseBackend(std::unique_ptr<PhoneBackend> backend);
    /// Installs the stand-in with the answers of a JSON file. Throws std::runtime_error naming
    /// the file and the fault when it cannot be read; the current backend then stays.
    static PhoneStandIn& UseStandIn(const std::filesystem::path& file);
    /// Installs a stand-in that answers nothing (tests fill it in).
    static PhoneStandIn& UseEmptyStandIn();
    /// Installs a stand-in that answers as a healthy phone (a desktop run without a phone file)
    /// and logs which answers those are.
    static PhoneStandIn& UseHealthyStandIn();
    static bool HasBackend();
    static PhoneBackend* Backend();
    /// The installed stand-in, or null when the backend is another kind or none.
    static PhoneStandIn* StandIn();

    /// Calls a method on the phone side. Throws PhoneError when it fails or no backend is there.
    static PhoneValue Call(std::string_view method, std::span<const PhoneValue> args);
    static PhoneValue Call(std::string_view method, std::initializer_list<PhoneValue> args = {}) {
        return Call(method, std::span<const PhoneValue>(args.begin(), args.size()));
    }
    /// Typed results: "no value" gives the type's zero; another type throws PhoneError.
    static bool CallBool(std::string_view method, std::initializer_list<PhoneValue> args = {});
    static std::int64_t CallLong(std::string_view method, std::initializer_list<PhoneValue> args = {});
    static std::string CallString(std::string_view method, std::initializer_list<PhoneValue> args = {});

    /// The component type whose object receives the phone's messages ("SDK" by default).
    static void SetReceiver(std::string componentType);
    static std::string Receiver();
    /// Queues a message from the phone side; safe from any thread. It is delivered on the main
    /// thread at the start of the next frame; a message with no receiver is logged and dropped.
    static void Send(std::string method, std::string content);

    /// Removes the backend and restores the receiver's name (tests, shutdown).
    static void Reset();
};

}  // namespace eng
