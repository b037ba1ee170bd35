/*
 * Plays the phone side from a JSON document, falling back on a table of default answers, and
 * records the calls made to it. FromFile parses the text and FromJson checks it and fills the
 * answers before the object is handed out. Call records the call and chooses an answer under the
 * mutex, then works on its own copy: it throws the answer's error, or queues its messages and
 * returns its result. Messages leave through SendLater, which hands them to Phone::Send directly
 * or after a timed routine.
 */
#include "engine/device/PhoneStandIn.hpp"

#include <fmt/format.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/JsonKeys.hpp"
#include "engine/core/JsonText.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Time.hpp"
#include "engine/device/Application.hpp"
#include "engine/device/SystemInfo.hpp"

namespace eng {
namespace {

using nlohmann::json;

// The JSON type decides the PhoneValue type, which the typed wrappers in Phone then check: 5
// becomes an int, while 5.0 stays a double that CallLong refuses.
PhoneValue ResultFromJson(const json& j, const std::string& method) {
    switch (j.type()) {
        case json::value_t::null:
            return {};
        case json::value_t::boolean:
            return j.get<bool>();
        case json::value_t::string:
            return j.get<std::string>();
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: {
            // The comparison is made unsigned, before the conversion: 9223372036854775808 would
            // not fit a signed 64-bit value and is refused here.
            if (j.is_number_unsigned() &&
                j.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                throw std::runtime_error(fmt::format("answer of {0}: result out of range", method));
            std::int64_t v = j.get<std::int64_t>();
            // 2147483647 is returned as int, 2147483648 as long.
            if (v >= std::numeric_limits<std::int32_t>::min() &&
                v <= std::numeric_limits<std::int32_t>::max())
                return static_cast<std::int32_t>(v);
            return v;
        }
        case json::value_t::number_float:
            return j.get<double>();
        default:
            throw std::runtime_error(
                fmt::format("answer of {0}: result must be null, bool, number or text", method));
    }
}

// A misspelt key must not read as absent (an empty message): it names the file and the nearest key.
struct UnknownKey : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void RequireKnown(const json& j, std::initializer_list<std::string_view> known, std::string_view source,
                  const std::string& where) {
    try {
        RequireKnownKeys(j, known, source, where);
    } catch (const std::runtime_error& e) {
        // Rethrown as its own type so that FromFile can tell this error, which already names the
        // source, from those that still need the file name.
        throw UnknownKey(e.what());
    }
}

PhoneMessage MessageFromJson(const json& j, const std::string& where, std::string_view source) {
    if (!j.is_object()) throw std::runtime_error(where + ": a message must be an object");
    RequireKnown(j, {"method", "content", "delay"}, source, where + ", a message");
    PhoneMessage m;
    auto method = j.find("method");
    // The order of the tests matters: the iterator is checked before use, and the type before get,
    // which throws on a non-string.
    if (method == j.end() || !method->is_string() || method->get<std::string>().empty())
        throw std::runtime_error(where + ": a message needs a \"method\" name");
    m.method = method->get<std::string>();
    // Content that is not text is written out as JSON, so a file can hold {"code":0} as a plain
    // object without escaping quotes. A null becomes the text "null".
    if (auto c = j.find("content"); c != j.end())
        m.content = c->is_string() ? c->get<std::string>() : c->dump();
    if (auto d = j.find("delay"); d != j.end()) {
        if (!d->is_number() || d->get<double>() < 0)
            throw std::runtime_error(where + ": \"delay\" must be a number of seconds, 0 or more");
        m.delay = d->get<double>();
    }
    return m;
}

std::vector<PhoneMessage> MessagesFromJson(const json& j, const std::string& where, std::string_view source) {
    std::vector<PhoneMessage> out;
    // An explicit null counts as no messages, the same as leaving the key out.
    if (j.is_null()) return out;
    if (!j.is_array()) throw std::runtime_error(where + ": \"messages\" must be an array");
    for (const auto& m : j) out.push_back(MessageFromJson(m, where, source));
    return out;
}

/// "{0}", "{1}", ... stand for the call's arguments; anything else stays as written.
std::string Substitute(const std::string& text, std::span<const PhoneValue> args) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            std::size_t close = text.find('}', i + 1);
            // Allows one or two characters between the braces: "{12}" has a distance of 3 and
            // passes, while "{}" and "{123}" stay as written. This also keeps stoul from
            // overflowing. In {"id":"{0}"} the outer brace is too far from the first closing one
            // and is copied; the inner one is replaced.
            if (close != std::string::npos && close > i + 1 && close - i <= 3) {
                std::string digits = text.substr(i + 1, close - i - 1);
                if (digits.find_first_not_of("0123456789") == std::string::npos) {
                    std::size_t index = std::stoul(digits);
                    // With two arguments, "{2}" has no value and stays in the text.
                    if (index < args.size()) {
                        out += PhoneValueText(args[index]);
                        // The loop's own increment then steps past the closing brace. Inserted
                        // text is not scanned again, so an argument that reads "{1}" is not
                        // expanded.
                        i = close;
                        continue;
                    }
                }
            }
        }
        out += text[i];
    }
    return out;
}

// What a phone in good order reports: the desktop's own storage stands in for the phone's, so a
// full disk still shows up as a full phone.
constexpr std::int64_t kUnknownSpace = 2147483647;

std::int64_t DataFolderSpace(bool total) {
    std::error_code ec;
    // An absolute path gives the loop parents to climb even when the data folder is relative, such
    // as ".". On failure the path is empty and the loop is skipped.
    std::filesystem::path folder = std::filesystem::absolute(Application::dataDir, ec);
    // The folder may not be made yet: its nearest existing parent is on the same file system.
    while (!folder.empty()) {
        const std::filesystem::space_info info = std::filesystem::space(folder, ec);
        if (!ec) return static_cast<std::int64_t>(total ? info.capacity : info.available);
        // A root is its own parent; without this test the loop would never end there.
        if (folder == folder.parent_path()) break;
        folder = folder.parent_path();
    }
    // Reached when no folder on the way up could be measured.
    return kUnknownSpace;
}

// The answer is a function, not a stored value, so free space and the device id are read at each
// call. Keep the said text in step with what the function returns, as it is what the log shows.
struct HealthyAnswer {
    std::string_view method;
    std::string_view said;  // for the log line
    PhoneValue (*answer)();
};

// Sizes are returned as long even when small, so read them with CallLong. A row added here is both
// answered by Call and listed by DescribeDefaults.
constexpr HealthyAnswer kHealthy[] = {
    {"getNetwork", "\"WIFI\"", [] { return PhoneValue(std::string("WIFI")); }},
    {"getAvailableInternalMemorySize", "the data folder's free bytes",
     [] { return PhoneValue(DataFolderSpace(false)); }},
    {"getAvailableExternalMemorySize", "the data folder's free bytes",
     [] { return PhoneValue(DataFolderSpace(false)); }},
    {"getTotalInternalMemorySize", "the data folder's total bytes",
     [] { return PhoneValue(DataFolderSpace(true)); }},
    {"getTotalExternalMemorySize", "the data folder's total bytes",
     [] { return PhoneValue(DataFolderSpace(true)); }},
    {"getUUID", "the device id", [] { return PhoneValue(SystemInfo::deviceUniqueIdentifier()); }},
    {"isEmulator", "false", [] { return PhoneValue(false); }},
    {"getPhoneInfo", "\"\"", [] { return PhoneValue(std::string()); }},
    {"recharge", "true", [] { return PhoneValue(true); }},
};

// The pointer leads into the constant table and stays valid for the whole run; null means there is
// no default.
const HealthyAnswer* FindHealthy(std::string_view method) {
    for (const HealthyAnswer& h : kHealthy)
        if (h.method == method) return &h;
    return nullptr;
}

// The message is taken by value so that it lives in the routine through the wait.
Routine SendAfter(PhoneMessage message) {
    co_await Seconds(message.delay);
    Phone::Send(std::move(message.method), std::move(message.content));
}

}  // namespace

std::unique_ptr<PhoneStandIn> PhoneStandIn::FromFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("phone file {0}: cannot be read", file.string()));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    json doc;
    std::string error;
    if (!TryParseJsonText(text, doc, error))
        throw std::runtime_error(fmt::format("phone file {0} is not valid JSON: {1}", file.string(), error));
    try {
        // The source text passed here already names the file, which is why an UnknownKey goes on
        // unchanged below while other errors get the file name added. The UnknownKey handler must
        // stay first, or the general one would catch it.
        return FromJson(doc, "phone file " + file.string());
    } catch (const UnknownKey&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(fmt::format("phone file {0}: {1}", file.string(), e.what()));
    }
}

std::unique_ptr<PhoneStandIn> PhoneStandIn::FromJson(const json& doc, std::string_view source) {
    if (!doc.is_object()) throw std::runtime_error("the document must be an object");
    RequireKnown(doc, {"answers", "messages", "unknown"}, source, "the document");
    auto standIn = std::make_unique<PhoneStandIn>();
    if (auto answers = doc.find("answers"); answers != doc.end()) {
        if (!answers->is_object()) throw std::runtime_error("\"answers\" must be an object of methods");
        for (auto it = answers->begin(); it != answers->end(); ++it) {
            const std::string where = "answer of " + it.key();
            if (!it->is_object()) throw std::runtime_error(where + ": must be an object");
            RequireKnown(*it, {"result", "messages", "error"}, source, where);
            PhoneAnswer answer;
            if (auto r = it->find("result"); r != it->end()) answer.result = ResultFromJson(*r, it.key());
            if (auto m = it->find("messages"); m != it->end())
                answer.messages = MessagesFromJson(*m, where, source);
            if (auto e = it->find("error"); e != it->end()) {
                if (!e->is_string() || e->get<std::string>().empty())
                    throw std::runtime_error(where + ": \"error\" must be a non-empty text");
                answer.error = e->get<std::string>();
            }
            standIn->answers_[it.key()] = std::move(answer);
        }
    }
    if (auto m = doc.find("messages"); m != doc.end())
        standIn->startMessages_ = MessagesFromJson(*m, "start messages", source);
    if (auto u = doc.find("unknown"); u != doc.end()) {
        // The words "healthy" and "answer" both leave the initial mode in place. Any other value,
        // a number included, is refused.
        if (*u == "fail")
            standIn->unknown_ = Unknown::Fail;
        else if (*u == "silent")
            standIn->unknown_ = Unknown::Silent;
        else if (*u != "healthy" && *u != "answer")
            throw std::runtime_error("\"unknown\" must be \"healthy\", \"silent\" or \"fail\"");
    }
    return standIn;
}

PhoneValue PhoneStandIn::Call(std::string_view method, std::span<const PhoneValue> args) {
    // Holds a copy, so the lock can be released before the answer is used and a SetAnswer
    // meanwhile cannot change it.
    PhoneAnswer answer;
    bool known = false;
    bool tell = false;
    const HealthyAnswer* healthy = nullptr;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the outcome is known, so calls that go on to fail are counted too.
        calls_.push_back({std::string(method), {args.begin(), args.end()}, Time::frameCount, Time::time});
        // An answer set by file or by SetAnswer wins over the healthy table, which is consulted
        // only in Healthy mode.
        if (auto it = answers_.find(method); it != answers_.end()) {
            answer = it->second;
            known = true;
        } else if (unknown_ == Unknown::Healthy && (healthy = FindHealthy(method))) {
            known = true;
        } else {
            // The insert succeeds only the first time a name is seen, so the log line below
            // appears once per method. In Fail mode the set is left alone because the call throws
            // instead.
            tell = unknown_ != Unknown::Fail && untold_.insert(std::string(method)).second;
        }
    }
    if (!known && unknown_ == Unknown::Fail)
        throw PhoneError(fmt::format("phone call {0} failed: no such method", method));
    // Runs after the lock is released, since some of these answers query the file system.
    if (healthy) return healthy->answer();
    // Once per method: a call that quietly does nothing is what makes a login never come.
    if (tell) Debug::Log(fmt::format("phone stand-in: no answer for {0}, it answers nothing", method));
    // An error takes precedence: the answer's messages are not sent and its result is ignored.
    if (!answer.error.empty())
        throw PhoneError(fmt::format("phone call {0} failed: {1}", method, answer.error));
    for (PhoneMessage& m : answer.messages) {
        // Only the copy is changed. Content "order {0}" called with 7 sends "order 7", and the
        // stored text keeps its placeholder for the next call.
        m.content = Substitute(m.content, args);
        SendLater(std::move(m));
    }
    // The caller has its result before any of these messages is delivered, even one with no delay,
    // because Phone::Send only queues it.
    return answer.result;
}

// Both branches end in Phone::Send, so a delayed message also finds its receiver only at delivery.
void PhoneStandIn::SendLater(PhoneMessage message) {
    if (message.delay <= 0)
        Phone::Send(std::move(message.method), std::move(message.content));
    else
        RoutineScheduler::Instance().Start(nullptr, SendAfter(std::move(message)));
}

std::vector<std::string> PhoneStandIn::DefaultedMethods() const {
    std::vector<std::string> out;
    std::lock_guard lock(mutex_);
    // In the other modes the table is not used, so nothing is defaulted.
    if (unknown_ != Unknown::Healthy) return out;
    for (const HealthyAnswer& h : kHealthy)
        if (!answers_.contains(h.method)) out.emplace_back(h.method);
    return out;
}

std::string PhoneStandIn::DescribeDefaults() const {
    std::string said;
    for (const std::string& method : DefaultedMethods()) {
        // Not null here, because the names come from the same table.
        const HealthyAnswer* h = FindHealthy(method);
        said += fmt::format("{0}{1} {2}", said.empty() ? "" : ", ", method, h->said);
    }
    // Empty when every default is overridden or the mode is not Healthy; UseStandIn then logs
    // nothing.
    if (said.empty()) return {};
    return "phone stand-in: default answers of a healthy phone: " + said;
}

// Replaces the whole earlier answer, its error and messages included, rather than merging with it.
void PhoneStandIn::SetAnswer(std::string method, PhoneAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_[std::move(method)] = std::move(answer);
}

// Returns a copy, which later calls and ClearCalls do not affect.
std::vector<PhoneCall> PhoneStandIn::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<PhoneCall> PhoneStandIn::CallsTo(std::string_view method) const {
    std::lock_guard lock(mutex_);
    std::vector<PhoneCall> out;
    for (const auto& c : calls_)
        if (c.method == method) out.push_back(c);
    return out;
}

std::size_t PhoneStandIn::CallCount(std::string_view method) const {
    std::lock_guard lock(mutex_);
    // An empty name asks for the total over all methods.
    if (method.empty()) return calls_.size();
    std::size_t n = 0;
    for (const auto& c : calls_) n += c.method == method;
    return n;
}

// Answers stay, and so does the set of methods already reported, so those are not logged again.
void PhoneStandIn::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace eng
