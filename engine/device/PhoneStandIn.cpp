#include "engine/device/PhoneStandIn.hpp"

#include <fmt/format.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/JsonKeys.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Time.hpp"

namespace eng {
namespace {

using nlohmann::json;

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
            if (j.is_number_unsigned() &&
                j.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                throw std::runtime_error(fmt::format("answer of {0}: result out of range", method));
            std::int64_t v = j.get<std::int64_t>();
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
        throw UnknownKey(e.what());
    }
}

PhoneMessage MessageFromJson(const json& j, const std::string& where, std::string_view source) {
    if (!j.is_object()) throw std::runtime_error(where + ": a message must be an object");
    RequireKnown(j, {"method", "content", "delay"}, source, where + ", a message");
    PhoneMessage m;
    auto method = j.find("method");
    if (method == j.end() || !method->is_string() || method->get<std::string>().empty())
        throw std::runtime_error(where + ": a message needs a \"method\" name");
    m.method = method->get<std::string>();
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
            if (close != std::string::npos && close > i + 1 && close - i <= 3) {
                std::string digits = text.substr(i + 1, close - i - 1);
                if (digits.find_first_not_of("0123456789") == std::string::npos) {
                    std::size_t index = std::stoul(digits);
                    if (index < args.size()) {
                        out += PhoneValueText(args[index]);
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

Routine SendAfter(PhoneMessage message) {
    co_await Seconds(message.delay);
    Phone::Send(std::move(message.method), std::move(message.content));
}

}  // namespace

std::unique_ptr<PhoneStandIn> PhoneStandIn::FromFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("phone file {0}: cannot be read", file.string()));
    json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded())
        throw std::runtime_error(fmt::format("phone file {0}: not valid JSON", file.string()));
    try {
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
        if (*u == "fail")
            standIn->failUnknown_ = true;
        else if (*u != "answer")
            throw std::runtime_error("\"unknown\" must be \"answer\" or \"fail\"");
    }
    return standIn;
}

PhoneValue PhoneStandIn::Call(std::string_view method, std::span<const PhoneValue> args) {
    PhoneAnswer answer;
    bool known = false;
    bool tell = false;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back({std::string(method), {args.begin(), args.end()}, Time::frameCount, Time::time});
        if (auto it = answers_.find(method); it != answers_.end()) {
            answer = it->second;
            known = true;
        } else {
            tell = !failUnknown_ && untold_.insert(std::string(method)).second;
        }
    }
    if (!known && failUnknown_)
        throw PhoneError(fmt::format("phone call {0} failed: no such method", method));
    // Once per method: a call that quietly does nothing is what makes a login never come.
    if (tell) Debug::Log(fmt::format("phone stand-in: no answer for {0}, it answers nothing", method));
    if (!answer.error.empty())
        throw PhoneError(fmt::format("phone call {0} failed: {1}", method, answer.error));
    for (PhoneMessage& m : answer.messages) {
        m.content = Substitute(m.content, args);
        SendLater(std::move(m));
    }
    return answer.result;
}

void PhoneStandIn::SendLater(PhoneMessage message) {
    if (message.delay <= 0)
        Phone::Send(std::move(message.method), std::move(message.content));
    else
        RoutineScheduler::Instance().Start(nullptr, SendAfter(std::move(message)));
}

void PhoneStandIn::SetAnswer(std::string method, PhoneAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_[std::move(method)] = std::move(answer);
}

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
    if (method.empty()) return calls_.size();
    std::size_t n = 0;
    for (const auto& c : calls_) n += c.method == method;
    return n;
}

void PhoneStandIn::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace eng
