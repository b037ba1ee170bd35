#pragma once
// A web request as scripts hold it: the object keeps the request alive while a script has it.
//
// Some answers run as code in the scripts (the zone lists): for those URLs the request also
// fetches the body's signature, and the script sees the body only once it verifies. Until then
// the request is not done; a body that fails the check reads as a transport error with no text.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/web/WebRequest.hpp"

namespace script {

/// Which answers must be signed, and how they are checked. Unset: none are.
struct SignedAnswers {
    /// The signature's URL for a request URL that must be signed; empty for any other URL.
    std::function<std::string(std::string_view url)> signatureUrl;
    /// True when `signature` is a valid signature of `body`; false with `error` otherwise.
    std::function<bool(std::string_view body, std::string_view signature, std::string& error)> verify;
};
void SetSignedAnswers(SignedAnswers answers);

struct SignatureCheck;

struct ScriptWebRequest {
    std::shared_ptr<eng::WebRequest> request;
    /// Set for a request whose answer must be signed.
    std::shared_ptr<SignatureCheck> check;

    /// A GET as scripts make it: with its signature fetched beside it when the URL needs one.
    /// `onComplete` runs once the answer and its check are both done.
    static ScriptWebRequest Get(std::string url, std::function<void(ScriptWebRequest&)> onComplete = {});

    bool IsDone() const;
    /// The body, empty while not done or when it failed its check.
    std::string_view Text() const;
    std::span<const std::uint8_t> Bytes() const;
    std::string Error() const;
    long ResponseCode() const;
};

}  // namespace script
