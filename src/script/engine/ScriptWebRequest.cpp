/*
 * Wraps a web request so that scripts see a body needing a signature only after that signature has
 * verified. Get starts the body and, where a signature address exists, a second request for it.
 * IsDone judges the pair once both have arrived, and the readers of text, bytes, error and code go
 * by that verdict.
 */
#include "src/script/engine/ScriptWebRequest.hpp"

#include "engine/core/Log.hpp"

namespace script {

namespace {
SignedAnswers& Answers() {
    static SignedAnswers answers;
    return answers;
}
}  // namespace

// Shared by the copies of one ScriptWebRequest, so the verdict reached through one holds for all.
struct SignatureCheck {
    std::shared_ptr<eng::WebRequest> signature;
    bool judged = false;
    std::string refusal;  // empty once judged: the body verified
};

void SetSignedAnswers(SignedAnswers answers) {
    Answers() = std::move(answers);
}

ScriptWebRequest ScriptWebRequest::Get(std::string url, std::function<void(ScriptWebRequest&)> onComplete) {
    ScriptWebRequest r;
    // An empty address means this url needs no signature, and the request then runs without a
    // check.
    std::string signatureUrl = Answers().signatureUrl ? Answers().signatureUrl(url) : std::string();
    if (!signatureUrl.empty()) {
        r.check = std::make_shared<SignatureCheck>();
        r.check->signature = eng::WebRequest::Get(std::move(signatureUrl));
    }
    eng::WebRequest::Options options;
    if (onComplete) {
        // The answer's callback keeps the check; the signature's callback holds nothing strongly,
        // so that no request keeps itself alive.
        options.onComplete = [check = r.check, onComplete](eng::WebRequest& done) {
            ScriptWebRequest whole{done.shared_from_this(), check};
            if (!check || check->signature->isDone()) {
                onComplete(whole);
                return;
            }
            // The body came first, so the script's callback waits for the signature.
            check->signature->SetOnComplete([main = std::weak_ptr<eng::WebRequest>(whole.request),
                                             weakCheck = std::weak_ptr<SignatureCheck>(check),
                                             onComplete](eng::WebRequest&) {
                ScriptWebRequest again{main.lock(), weakCheck.lock()};
                // If either has been released meanwhile, nobody is waiting and the callback is
                // skipped.
                if (again.request && again.check) onComplete(again);
            });
        };
    }
    r.request = eng::WebRequest::Get(std::move(url), std::move(options));
    return r;
}

bool ScriptWebRequest::IsDone() const {
    if (!request) return true;
    if (!request->isDone()) return false;
    if (!check) return true;
    if (!check->signature->isDone()) return false;
    if (!check->judged) {
        // Set before judging, so verifying and logging happen once however often scripts poll.
        check->judged = true;
        std::string error;
        // A failed transfer is passed on as it is; the signature is not looked at.
        if (!request->error().empty()) {
            check->refusal = request->error();
        } else if (!check->signature->error().empty()) {
            error = "no signature: " + check->signature->error();
        } else if (!Answers().verify || !Answers().verify(request->text(), check->signature->text(), error)) {
            // Reached with no verifier set, or with one that refused without giving a reason; both
            // count as a refusal.
            if (error.empty()) error = "no way to check the signature";
        }
        if (!error.empty()) {
            check->refusal = "signature refused: " + error;
            // Code that would have run in the scripts: said where operators look.
            eng::Debug::LogError("WebRequest " + request->url() + ": " + check->refusal);
        }
    }
    return true;
}

std::string_view ScriptWebRequest::Text() const {
    if (!request) return {};
    // IsDone is called for its verdict too: it fills in refusal, which must be read after it.
    if (check && (!IsDone() || !check->refusal.empty())) return {};
    return request->text();
}

std::span<const std::uint8_t> ScriptWebRequest::Bytes() const {
    if (!request) return {};
    if (check && (!IsDone() || !check->refusal.empty())) return {};
    return request->bytes();
}

std::string ScriptWebRequest::Error() const {
    if (!request) return {};
    if (check && IsDone()) return check->refusal;
    return request->error();
}

long ScriptWebRequest::ResponseCode() const {
    if (!request) return 0;
    // A refused body gives 0, so that a script does not take the server's 200 for success. A
    // failed transfer keeps its own code.
    if (check && IsDone() && !check->refusal.empty() && request->error().empty()) return 0;
    return request->responseCode();
}

}  // namespace script
