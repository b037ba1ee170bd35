/*
 * Exposes web requests and their forms to Lua as the classes WebRequest and WebForm. Free
 * functions adapt the engine calls, and RegisterWebRequest binds them under their script names,
 * with overloads sharing one name. A ScriptWebRequest may hold no request, so the functions here
 * that reach into it test the pointer first and otherwise give a neutral value.
 */
#include "engine/web/WebRequest.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineWraps.hpp"
#include "src/script/engine/ScriptWebRequest.hpp"

namespace script::engine_wraps {
namespace {

using eng::WebForm;

ScriptWebRequest New1(std::string url) {
    return ScriptWebRequest::Get(std::move(url));
}
// Wraps the engine's POST request directly, while New1 goes through ScriptWebRequest::Get; scripts
// see both as overloads of New.
ScriptWebRequest New2(std::string url, const WebForm& form) {
    return ScriptWebRequest{eng::WebRequest::Post(std::move(url), form)};
}
bool IsDone(const ScriptWebRequest& r) {
    return r.IsDone();
}
float Progress(const ScriptWebRequest& r) {
    // Without a request the progress is 1, so a script that waits for full progress does not wait
    // forever.
    return r.request ? r.request->progress() : 1.f;
}
std::string_view Text(const ScriptWebRequest& r) {
    return r.Text();
}
std::span<const std::uint8_t> Bytes(const ScriptWebRequest& r) {
    return r.Bytes();
}
std::string Error(const ScriptWebRequest& r) {
    return r.Error();
}
long ResponseCode(const ScriptWebRequest& r) {
    return r.ResponseCode();
}
std::string Url(const ScriptWebRequest& r) {
    return r.request ? r.request->url() : std::string();
}
double BytesDownloaded(const ScriptWebRequest& r) {
    // Lua numbers are doubles, so the count is converted here; it stays exact up to 2^53 bytes.
    return r.request ? static_cast<double>(r.request->bytesDownloaded()) : 0;
}
void Dispose(ScriptWebRequest& r) {
    // Without a request this does nothing, so scripts may call it on an empty wrapper.
    if (r.request) r.request->Dispose();
}
std::string Header(const ScriptWebRequest& r, std::string_view name) {
    return r.request ? r.request->GetResponseHeader(name) : std::string();
}

void AddFieldText(WebForm& f, std::string name, std::string value) {
    f.AddField(std::move(name), std::move(value));
}
void AddFieldInt(WebForm& f, std::string name, int value) {
    f.AddField(std::move(name), value);
}
void AddBinary2(WebForm& f, std::string name, std::string_view data) {
    f.AddBinaryData(std::move(name), data);
}
void AddBinary3(WebForm& f, std::string name, std::string_view data, std::string file) {
    f.AddBinaryData(std::move(name), data, std::move(file));
}

}  // namespace

void RegisterWebRequest(lua_State* L) {
    bind::Class<WebForm>(L, "WebForm")
        .Constructor<>()
        .Method<&AddFieldInt, &AddFieldText>("AddField")
        .Method<&AddBinary2, &AddBinary3>("AddBinaryData");
    bind::Class<ScriptWebRequest>(L, "WebRequest")
        .Static<&New1, &New2>("New")
        .ReadOnly<&IsDone>("isDone")
        .ReadOnly<&Progress>("progress")
        .ReadOnly<&Text>("text")
        .ReadOnly<&Bytes>("bytes")
        .ReadOnly<&Error>("error")
        .ReadOnly<&ResponseCode>("responseCode")
        .ReadOnly<&Url>("url")
        .ReadOnly<&BytesDownloaded>("bytesDownloaded")
        .Method<&Header>("GetResponseHeader")
        .Method<&Dispose>("Dispose");
}

}  // namespace script::engine_wraps
