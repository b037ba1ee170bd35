// What scripts see of the form posts: POST a form, with the form's headers or the scripts' own,
// and get the finished request back in a script function.
#include "src/network/GMMessage.hpp"
#include "src/network/NetworkBindings.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/ScriptWebRequest.hpp"

namespace {

using script::LuaFunction;
using script::LuaValue;

GMMessage::Callback ToCallback(LuaFunction f) {
    return [f](eng::WebRequest& request) {
        if (!f) return;
        f.Call({LuaValue::Boxed(std::make_shared<script::ScriptWebRequest>(
            script::ScriptWebRequest{request.shared_from_this()}))});
    };
}
void SendWWWPost(std::string url, const eng::WebForm& form, LuaFunction f) {
    GMMessage::SendWWWPost(url, form, ToCallback(f));
}
void SendWWWPostHead(std::string url, const eng::WebForm& form, LuaFunction f) {
    GMMessage::SendWWWPostHead(url, form, ToCallback(f));
}
void AddHead(std::string key, std::string value) {
    GMMessage::AddHead(key, value);
}

}  // namespace

void RegisterGMMessage(lua_State* L) {
    namespace bind = script::bind;
    bind::Class<GMMessage>(L, "GMMessage")
        .Static<&SendWWWPost>("SendWWWPost")
        .Static<&SendWWWPost>("LoadWWWPost")
        .Static<&SendWWWPostHead>("SendWWWPostHead")
        .Static<&SendWWWPostHead>("LoadWWWPostHead")
        .Static<&GMMessage::ClearHead>("ClearHead")
        .Static<&AddHead>("AddHead");
}
