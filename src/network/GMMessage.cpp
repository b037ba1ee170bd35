#include "src/network/GMMessage.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Routine.hpp"
#include "src/util/Helper.hpp"

namespace {

// Aborts the request if its routine ends before it finished (the host object went away).
struct AbortUnlessDone {
    std::shared_ptr<eng::WebRequest> request;
    ~AbortUnlessDone() {
        if (request && !request->isDone()) request->Abort();
    }
};

eng::Routine WaitAndCall(std::shared_ptr<eng::WebRequest> request, GMMessage::Callback func) {
    AbortUnlessDone guard{request};
    // A named wait, not a temporary: g++ 12 destroys the captures of a temporary inside a
    // co_await expression twice.
    const eng::WebRequest* raw = request.get();
    auto isDone = [raw] { return raw->isDone(); };
    auto finished = eng::Until(isDone);
    co_await finished;
    if (func) func(*request);
}

}  // namespace

std::map<std::string, std::string>& GMMessage::AuthDic() {
    static std::map<std::string, std::string> headers;
    return headers;
}

void GMMessage::AddHead(const std::string& key, const std::string& value) {
    auto [it, added] = AuthDic().emplace(key, value);
    if (!added)
        throw std::invalid_argument(fmt::format("GMMessage.AddHead: header {0} was added already", key));
}

void GMMessage::ClearHead() {
    AuthDic().clear();
}

void GMMessage::SendWWWPost(const std::string& url, const eng::WebForm& form, Callback func) {
    Start(eng::WebRequest::Post(url, form), std::move(func));
}

void GMMessage::SendWWWPostHead(const std::string& url, const eng::WebForm& form, Callback func) {
    eng::WebRequest::Options options;
    for (const auto& [name, value] : AuthDic()) options.headers.emplace_back(name, value);
    Start(eng::WebRequest::Post(url, form.data(), std::move(options)), std::move(func));
}

void GMMessage::Start(std::shared_ptr<eng::WebRequest> request, Callback func) {
    // The routine runs on the host object, so requests end with it.
    eng::Behaviour* owner = nullptr;
    if (eng::GameObject* host = Helper::mainLogicObj.Get()) owner = host->GetComponent<eng::Behaviour>();
    eng::RoutineScheduler::Instance().Start(owner, WaitAndCall(std::move(request), std::move(func)));
}
