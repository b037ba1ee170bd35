#pragma once
// Form posts for the scripts, outside the game server connection: POST a form to a URL and hand
// the finished request (text, bytes, error) to a callback on the main thread, optionally with
// request headers of the scripts' own (AuthDic) in place of the form's.
#include <functional>
#include <map>
#include <string>

#include "engine/web/WebForm.hpp"
#include "engine/web/WebRequest.hpp"

class GMMessage {
  public:
    /// Called once, on the main thread, when the request has finished, successfully or not.
    using Callback = std::function<void(eng::WebRequest& request)>;

    GMMessage() = delete;

    /// POSTs the form with its own headers.
    static void SendWWWPost(const std::string& url, const eng::WebForm& form, Callback func);
    /// POSTs the form's encoded bytes with the headers of AuthDic (taken now) instead of the form's.
    static void SendWWWPostHead(const std::string& url, const eng::WebForm& form, Callback func);
    /// Adds a header to AuthDic; throws std::invalid_argument if that name is there already.
    static void AddHead(const std::string& key, const std::string& value);
    static void ClearHead();

    /// Header name to value; empty at start.
    static std::map<std::string, std::string>& AuthDic();

  private:
    static void Start(std::shared_ptr<eng::WebRequest> request, Callback func);
};
