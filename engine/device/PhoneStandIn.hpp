#pragma once
// The phone side's stand-in for desktop, headless and test runs. It answers each method from a
// table (result, or a failure) and sends the messages listed for it, optionally after a delay in
// seconds of game time; it records every call with its typed arguments.
//
// File format (--phone FILE):
//   {
//     "answers": {
//       "getUUID":    { "result": "a1b2c3" },
//       "sdkDoLogin": { "messages": [ { "method": "OmbrelLoginResult", "delay": 0.5,
//                                       "content": { "result": "1", "userinfo": { ... } } } ] },
//       "SelectImage": { "messages": [ { "method": "ImageHandle",
//                                        "content": { "path": "/tmp/a.png", "func": "{0}" } } ] },
//       "isEmulator": { "error": "no such method" }
//     },
//     "messages": [ { "method": "OnSdkCallback", "content": { "type": "init", "code": 0 } } ],
//     "unknown": "healthy"
//   }
// A content that is an object or array is sent as its JSON text; "{0}", "{1}", ... in it stand
// for the call's arguments. "messages" at the top are sent once, timed from the first frame with
// an object that hears phone messages (the SDK's), as a phone answers the SDK's own start-up.
// Methods without an entry answer as a healthy phone ("unknown": "healthy", the default; "answer"
// is the same): getNetwork "WIFI", the four memory queries the free and total bytes of the data
// folder's file system, getUUID the device id kept in the data folder, isEmulator false,
// getPhoneInfo "", recharge true; any other method answers nothing. "silent" makes every method
// without an entry answer nothing; "fail" makes them fail as a missing method would.
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/Phone.hpp"

namespace eng {

/// One call that reached the stand-in.
struct PhoneCall {
    std::string method;
    std::vector<PhoneValue> args;
    int frame = 0;    ///< Time::frameCount when called
    double time = 0;  ///< Time::time when called
};

/// A message the stand-in sends back.
struct PhoneMessage {
    std::string method;
    std::string content;
    double delay = 0;  ///< seconds of game time after the call
};

struct PhoneAnswer {
    PhoneValue result;
    std::vector<PhoneMessage> messages;
    /// Non-empty: the call fails with this text.
    std::string error;
};

class PhoneStandIn final : public PhoneBackend {
  public:
    PhoneStandIn() = default;
    /// Throws std::runtime_error naming the file and the fault.
    static std::unique_ptr<PhoneStandIn> FromFile(const std::filesystem::path& file);
    /// Throws std::runtime_error naming the fault; an unknown key names `source` and the nearest
    /// known key.
    static std::unique_ptr<PhoneStandIn> FromJson(const nlohmann::json& doc,
                                                  std::string_view source = "phone stand-in");

    PhoneValue Call(std::string_view method, std::span<const PhoneValue> args) override;
    std::string_view Name() const override { return "stand-in"; }

    void SetAnswer(std::string method, PhoneAnswer answer);
    /// What a method without an answer does.
    enum class Unknown { Healthy, Silent, Fail };
    void SetUnknown(Unknown mode) { unknown_ = mode; }
    Unknown GetUnknown() const { return unknown_; }
    /// The methods that answer as a healthy phone because nothing else is given for them.
    std::vector<std::string> DefaultedMethods() const;
    /// One line for the log: which answers are a healthy phone's defaults; empty when none.
    std::string DescribeDefaults() const;
    /// The file's top-level messages, sent once an object hears phone messages.
    const std::vector<PhoneMessage>& StartMessages() const { return startMessages_; }
    /// Sends a message as the phone would, after `delay` seconds of game time.
    static void SendLater(PhoneMessage message);

    std::vector<PhoneCall> Calls() const;
    std::vector<PhoneCall> CallsTo(std::string_view method) const;
    std::size_t CallCount(std::string_view method = {}) const;
    void ClearCalls();

  private:
    mutable std::mutex mutex_;
    std::map<std::string, PhoneAnswer, std::less<>> answers_;
    std::vector<PhoneMessage> startMessages_;
    std::vector<PhoneCall> calls_;
    std::set<std::string, std::less<>> untold_;  // methods without an answer, already logged
    Unknown unknown_ = Unknown::Healthy;
};

}  // namespace eng
