#include "engine/device/VoiceStandIn.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "engine/core/Files.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Settings.hpp"
#include "engine/core/Time.hpp"
#include "engine/web/WebRequest.hpp"

namespace eng {
namespace {

// Counted in bytes, as CheckRoomName compares it with the string's size.
constexpr std::size_t kMaxRoomName = 127;

// A local static is built on first use, so other static objects may ask for the engine during
// start-up.
std::unique_ptr<VoiceEngine>& Installed() {
    static std::unique_ptr<VoiceEngine> engine;
    return engine;
}

// Least significant byte first, as WAV requires: 0x12345678 is written as 78 56 34 12.
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void PutU16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}
// The caller must make sure that four bytes exist from this position. The cast to unsigned char
// keeps bytes of 0x80 and above from being sign-extended into the higher bits.
std::uint32_t GetU32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// The folders are made as needed; the file is written whole or not at all.
bool WriteWhole(const std::string& path, std::string_view bytes) {
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    return WriteFileAtomically(target, bytes);
}

/// Seconds of sound in a PCM WAV file; nullopt when it is no such file.
std::optional<double> WavSeconds(const std::string& bytes) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    std::uint32_t byteRate = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::string id = bytes.substr(at, 4);
        std::uint32_t size = GetU32(bytes, at + 4);
        if (id == "fmt " && size >= 16 && at + 8 + 16 <= bytes.size()) {
            byteRate = GetU32(bytes, at + 8 + 8);
        } else if (id == "data") {
            if (byteRate == 0) return std::nullopt;
            std::uint32_t available =
                static_cast<std::uint32_t>(std::min<std::size_t>(size, bytes.size() - at - 8));
            return double(available) / byteRate;
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

std::string FileIdOf(std::string_view body) {
    // A body that is not JSON parses to a discarded value, which is no object. That case and a
    // missing or non-text "fileid" give an empty string, which the upload reports as a failure.
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (!j.is_object()) return {};
    auto id = j.find("fileid");
    return id != j.end() && id->is_string() ? id->get<std::string>() : std::string();
}

}  // namespace

// The reference is valid until UseEngine or Reset replaces the installed engine.
VoiceEngine& Voice::GetEngine() {
    auto& engine = Installed();
    if (!engine) engine = std::make_unique<VoiceStandIn>(VoiceStandIn::Options::FromSettings());
    return *engine;
}

void Voice::UseEngine(std::unique_ptr<VoiceEngine> engine) {
    Installed() = std::move(engine);
}
bool Voice::HasEngine() {
    return Installed() != nullptr;
}
void Voice::Reset() {
    Installed().reset();
}

VoiceStandIn::Options VoiceStandIn::Options::FromSettings() {
    Options o;
    const Settings& s = Settings::Instance();
    o.serverUrl = s.GetString("voice_host", s.GetString("update_host"));
    if (!o.serverUrl.empty() && o.serverUrl.find("://") == std::string::npos)
        o.serverUrl = "http://" + o.serverUrl;
    while (!o.serverUrl.empty() && o.serverUrl.back() == '/') o.serverUrl.pop_back();
    return o;
}

// The queue and the request counter are shared objects so that web callbacks can hold weak
// pointers to them. A request that finishes after the engine is gone then finds nothing to lock
// instead of a dangling pointer.
VoiceStandIn::VoiceStandIn(Options options)
    : options_(std::move(options)),
      results_(std::make_shared<std::deque<std::function<void(const Handlers&)>>>()),
      inFlight_(std::make_shared<int>(0)) {}

VoiceStandIn::~VoiceStandIn() = default;

// The call is logged before the check, so refused calls appear in callLog_ too.
VoiceStatus VoiceStandIn::Ready(const char* call) {
    callLog_.emplace_back(call);
    return initialised_ ? VoiceStatus::Ok : VoiceStatus::NotInitialised;
}

void VoiceStandIn::Queue(std::function<void(const Handlers&)> result) {
    results_->push_back(std::move(result));
}

void VoiceStandIn::CheckRoomName(const std::string& room) {
    if (room.empty() || room.size() > kMaxRoomName)
        throw std::invalid_argument(fmt::format("room name must be 1 to {0} characters", kMaxRoomName));
    for (unsigned char c : room)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.')
            throw std::invalid_argument(fmt::format(
                "room name \"{0}\" has a character other than letters, digits, '_', '-', '.'", room));
}

// All three values are stored or none, so a refused call keeps the earlier ones. It does not go
// through Ready, since it has to come before Init.
VoiceStatus VoiceStandIn::SetAppInfo(std::string appId, std::string appKey, std::string openId) {
    callLog_.emplace_back("SetAppInfo");
    if (appId.empty() || appKey.empty() || openId.empty()) return VoiceStatus::BadArgument;
    appId_ = std::move(appId);
    appKey_ = std::move(appKey);
    openId_ = std::move(openId);
    return VoiceStatus::Ok;
}

VoiceStatus VoiceStandIn::Init() {
    callLog_.emplace_back("Init");
    // SetAppInfo stores its three values together, so testing one shows whether it has succeeded.
    if (appId_.empty()) return VoiceStatus::NotInitialised;
    initialised_ = true;
    return VoiceStatus::Ok;
}

int VoiceStandIn::Poll() {
    // An ended playback is queued before the queue is taken below, so its result is delivered in
    // this same Poll. Clearing playing_ first makes it report once.
    if (playing_ && Time::unscaledTime >= playEnd_) {
        playing_ = false;
        // The path is copied, because a handler run earlier in the batch may start another file
        // and overwrite playPath_.
        Queue([path = playPath_](const Handlers& h) {
            if (h.onPlayRecordedFile) h.onPlayRecordedFile(VoiceCompletion::PlayDone, path);
        });
    }
    // Results queued by the handlers themselves wait for the next Poll.
    std::deque<std::function<void(const Handlers&)>> batch;
    // Taking the whole queue first also keeps the loop valid, since a handler that calls the
    // engine appends to results_ and not to the batch.
    batch.swap(*results_);
    for (auto& result : batch) result(handlers_);
    return static_cast<int>(batch.size());
}

VoiceStatus VoiceStandIn::SetMode(VoiceMode mode) {
    if (auto s = Ready("SetMode"); s != VoiceStatus::Ok) return s;
    // An enum made from a plain integer can hold a value outside the named modes, hence the range
    // check.
    if (static_cast<int>(mode) < 0 || static_cast<int>(mode) > 4) return VoiceStatus::BadArgument;
    mode_ = mode;
    return VoiceStatus::Ok;
}

// No server is asked: once initialised, the next Poll reports success.
VoiceStatus VoiceStandIn::ApplyMessageKey(int) {
    if (auto s = Ready("ApplyMessageKey"); s != VoiceStatus::Ok) return s;
    Queue([](const Handlers& h) {
        if (h.onMessageKey) h.onMessageKey(VoiceCompletion::MessageKeyDone);
    });
    return VoiceStatus::Ok;
}

// The limit is applied when a recording stops, so a change made during a recording counts for it.
VoiceStatus VoiceStandIn::SetMaxMessageLength(int ms) {
    if (auto s = Ready("SetMaxMessageLength"); s != VoiceStatus::Ok) return s;
    if (ms <= 0) return VoiceStatus::BadArgument;
    maxLengthMs_ = ms;
    return VoiceStatus::Ok;
}

VoiceStatus VoiceStandIn::StartRecording(const std::string& filePath) {
    if (auto s = Ready("StartRecording"); s != VoiceStatus::Ok) return s;
    if (filePath.empty()) return VoiceStatus::BadArgument;
    // A second start is refused and leaves the running recording's path and start time alone.
    // Nothing is written to disk before StopRecording.
    if (recording_) return VoiceStatus::Busy;
    recording_ = true;
    recordPath_ = filePath;
    recordStart_ = Time::unscaledTime;
    return VoiceStatus::Ok;
}

VoiceStatus VoiceStandIn::StopRecording() {
    if (auto s = Ready("StopRecording"); s != VoiceStatus::Ok) return s;
    if (!recording_) return VoiceStatus::NotRecording;
    recording_ = false;
    double seconds = std::min(Time::unscaledTime - recordStart_, maxLengthMs_ / 1000.0);
    if (!WriteRecording(recordPath_, std::max(seconds, 0.0), options_.sampleRate))
        return VoiceStatus::FileError;
    return VoiceStatus::Ok;
}

bool VoiceStandIn::WriteRecording(const std::string& path, double seconds, int sampleRate) {
    const std::uint32_t samples = static_cast<std::uint32_t>(std::lround(seconds * sampleRate));
    std::string wav;
    wav.reserve(44 + samples * 2);
    wav += "RIFF";
    PutU32(wav, 36 + samples * 2);
    wav += "WAVEfmt ";
    PutU32(wav, 16);
    PutU16(wav, 1);  // PCM
    PutU16(wav, 1);  // mono
    PutU32(wav, static_cast<std::uint32_t>(sampleRate));
    PutU32(wav, static_cast<std::uint32_t>(sampleRate) * 2);
    PutU16(wav, 2);
    PutU16(wav, 16);
    wav += "data";
    PutU32(wav, samples * 2);
    // A quiet tone, so a played-back message is audible as something.
    for (std::uint32_t i = 0; i < samples; ++i)
        PutU16(wav, static_cast<std::uint16_t>(
                        static_cast<std::int16_t>(1500 * std::sin(2 * M_PI * 440 * i / sampleRate))));
    return WriteWhole(path, wav);
}

VoiceStatus VoiceStandIn::UploadRecordedFile(const std::string& filePath, int timeoutMs) {
    if (auto s = Ready("UploadRecordedFile"); s != VoiceStatus::Ok) return s;
    auto bytes = ReadWholeFile(filePath);
    if (!bytes) return VoiceStatus::FileError;
    std::weak_ptr results = results_;
    std::weak_ptr inFlight = inFlight_;
    auto fail = [filePath](const Handlers& h) {
        if (h.onUploadFile) h.onUploadFile(VoiceCompletion::UploadFailed, filePath, "");
    };
    if (options_.serverUrl.empty()) {
        Queue(fail);
        return VoiceStatus::Ok;
    }
    WebForm form;
    form.AddBinaryData("file", std::string_view(*bytes), "RecordFile.data", "audio/wav");
    ++*inFlight_;
    WebRequest::Post(options_.serverUrl + "/voice/upload", form,
                     {.headers = {{"X-Voice-App", appId_}, {"X-Voice-Member", openId_}},
                      .timeoutSeconds = timeoutMs / 1000.0,
                      .onComplete = [results, inFlight, filePath, fail](WebRequest& r) {
                          auto queue = results.lock();
                          if (auto n = inFlight.lock()) --*n;
                          if (!queue) return;
                          std::string id =
                              r.error().empty() && r.responseCode() == 200 ? FileIdOf(r.text()) : "";
                          if (id.empty()) {
                              queue->push_back(fail);
                              return;
                          }
                          queue->push_back([filePath, id](const Handlers& h) {
                              if (h.onUploadFile) h.onUploadFile(VoiceCompletion::UploadDone, filePath, id);
                          });
                      }});
    return VoiceStatus::Ok;
}

VoiceStatus VoiceStandIn::DownloadRecordedFile(const std::string& fileId, const std::string& filePath,
                                               int timeoutMs) {
    if (auto s = Ready("DownloadRecordedFile"); s != VoiceStatus::Ok) return s;
    if (fileId.empty() || filePath.empty()) return VoiceStatus::BadArgument;
    auto done = [filePath, fileId](VoiceCompletion code) {
        return [filePath, fileId, code](const Handlers& h) {
            if (h.onDownloadFile) h.onDownloadFile(code, filePath, fileId);
        };
    };
    if (options_.serverUrl.empty()) {
        Queue(done(VoiceCompletion::DownloadFailed));
        return VoiceStatus::Ok;
    }
    std::weak_ptr results = results_;
    std::weak_ptr inFlight = inFlight_;
    ++*inFlight_;
    WebRequest::Get(
        options_.serverUrl + "/voice/download?fileid=" + WebForm::UrlEncode(fileId),
        {.headers = {{"X-Voice-App", appId_}, {"X-Voice-Member", openId_}},
         .timeoutSeconds = timeoutMs / 1000.0,
         .onComplete = [results, inFlight, filePath, done](WebRequest& r) {
             auto queue = results.lock();
             if (auto n = inFlight.lock()) --*n;
             if (!queue) return;
             bool ok = r.error().empty() && r.responseCode() == 200 && WriteWhole(filePath, r.text());
             queue->push_back(done(ok ? VoiceCompletion::DownloadDone : VoiceCompletion::DownloadFailed));
         }});
    return VoiceStatus::Ok;
}

VoiceStatus VoiceStandIn::PlayRecordedFile(const std::string& filePath) {
    if (auto s = Ready("PlayRecordedFile"); s != VoiceStatus::Ok) return s;
    std::uint32_t bytes = 0;
    float seconds = 0;
    // Reading the length also checks the file, so a missing or non-WAV file is refused.
    // GetFileParam logs itself, which gives one play call two entries in callLog_.
    if (GetFileParam(filePath, bytes, seconds) != VoiceStatus::Ok) return VoiceStatus::FileError;
    // Starting a file while another plays replaces it, and the earlier one gets no PlayDone.
    playing_ = true;
    playPath_ = filePath;
    playEnd_ = Time::unscaledTime + seconds;
    return VoiceStatus::Ok;
}

// Stopping queues no PlayDone, and it returns Ok even when nothing is playing.
VoiceStatus VoiceStandIn::StopPlayFile() {
    if (auto s = Ready("StopPlayFile"); s != VoiceStatus::Ok) return s;
    playing_ = false;
    return VoiceStatus::Ok;
}

VoiceStatus VoiceStandIn::SpeechToText(const std::string& fileId, int language, int timeoutMs) {
    if (auto s = Ready("SpeechToText"); s != VoiceStatus::Ok) return s;
    if (fileId.empty()) return VoiceStatus::BadArgument;
    auto done = [fileId](VoiceCompletion code, std::string text) {
        return [fileId, code, text = std::move(text)](const Handlers& h) {
            if (h.onSpeechToText) h.onSpeechToText(code, fileId, text);
        };
    };
    if (options_.serverUrl.empty()) {
        Queue(done(VoiceCompletion::SpeechToTextFailed, ""));
        return VoiceStatus::Ok;
    }
    std::weak_ptr results = results_;
    std::weak_ptr inFlight = inFlight_;
    ++*inFlight_;
    WebRequest::Get(
        fmt::format("{0}/voice/stt?fileid={1}&lang={2}", options_.serverUrl, WebForm::UrlEncode(fileId),
                    language),
        {.headers = {{"X-Voice-App", appId_}, {"X-Voice-Member", openId_}},
         .timeoutSeconds = timeoutMs / 1000.0,
         .onComplete = [results, inFlight, done](WebRequest& r) {
             auto queue = results.lock();
             if (auto n = inFlight.lock()) --*n;
             if (!queue) return;
             nlohmann::json j = r.error().empty() && r.responseCode() == 200
                                    ? nlohmann::json::parse(r.text(), nullptr, false)
                                    : nlohmann::json();
             auto text = j.is_object() ? j.find("text") : j.end();
             if (j.is_object() && text != j.end() && text->is_string())
                 queue->push_back(done(VoiceCompletion::SpeechToTextDone, text->get<std::string>()));
             else
                 queue->push_back(done(VoiceCompletion::SpeechToTextFailed, ""));
         }});
    return VoiceStatus::Ok;
}

VoiceStatus VoiceStandIn::GetFileParam(const std::string& filePath, std::uint32_t& bytes, float& seconds) {
    if (auto s = Ready("GetFileParam"); s != VoiceStatus::Ok) return s;
    auto content = ReadWholeFile(filePath);
    if (!content) return VoiceStatus::FileError;
    auto length = WavSeconds(*content);
    if (!length) return VoiceStatus::FileError;
    bytes = static_cast<std::uint32_t>(content->size());
    seconds = static_cast<float>(*length);
    return VoiceStatus::Ok;
}

VoiceStatus VoiceStandIn::JoinTeamRoom(const std::string& room, int) {
    if (auto s = Ready("JoinTeamRoom"); s != VoiceStatus::Ok) return s;
    CheckRoomName(room);
    // Role 0 marks a team room, which ChangeRole refuses. The room counts as joined now, before
    // Poll reports it, so QuitRoom works at once. Joining again overwrites the entry and hands out
    // a new member id.
    rooms_[room] = 0;
    int member = nextMemberId_++;
    Queue([room, member](const Handlers& h) {
        if (h.onJoinRoom) h.onJoinRoom(VoiceCompletion::JoinRoomDone, room, member);
    });
    return VoiceStatus::Ok;
}

VoiceStatus VoiceStandIn::JoinNationalRoom(const std::string& room, int role, int) {
    if (auto s = Ready("JoinNationalRoom"); s != VoiceStatus::Ok) return s;
    // The name is checked before the role, so a bad name throws even when the role is wrong too.
    CheckRoomName(room);
    if (role != kVoiceRoleAnchor && role != kVoiceRoleAudience) return VoiceStatus::BadArgument;
    rooms_[room] = role;
    int member = nextMemberId_++;
    Queue([room, member](const Handlers& h) {
        if (h.onJoinRoom) h.onJoinRoom(VoiceCompletion::JoinRoomDone, room, member);
    });
    return VoiceStatus::Ok;
}

VoiceStatus VoiceStandIn::ChangeRole(int role, const std::string& room) {
    if (auto s = Ready("ChangeRole"); s != VoiceStatus::Ok) return s;
    if (role != kVoiceRoleAnchor && role != kVoiceRoleAudience) return VoiceStatus::BadArgument;
    auto it = rooms_.find(room);
    // Roles exist only in national rooms, so a team room gets the same answer as a room not
    // joined.
    if (it == rooms_.end() || it->second == 0) return VoiceStatus::NotInRoom;
    it->second = role;
    Queue([room, role](const Handlers& h) {
        if (h.onRoleChanged) h.onRoleChanged(VoiceCompletion::RoleChangeDone, room, role);
    });
    return VoiceStatus::Ok;
}

VoiceStatus VoiceStandIn::QuitRoom(const std::string& room, int) {
    if (auto s = Ready("QuitRoom"); s != VoiceStatus::Ok) return s;
    CheckRoomName(room);
    // erase returns the number of entries removed, so 0 means this member was not in the room. A
    // second quit therefore throws.
    if (!rooms_.erase(room)) throw std::invalid_argument(fmt::format("not in room \"{0}\"", room));
    Queue([room](const Handlers& h) {
        if (h.onQuitRoom) h.onQuitRoom(VoiceCompletion::QuitRoomDone, room, 0);
    });
    return VoiceStatus::Ok;
}

// The microphone and speaker calls only set flags. Recording does not look at micOpen_ and works
// with it closed.
VoiceStatus VoiceStandIn::OpenMic() {
    if (auto s = Ready("OpenMic"); s != VoiceStatus::Ok) return s;
    micOpen_ = true;
    return VoiceStatus::Ok;
}
VoiceStatus VoiceStandIn::CloseMic() {
    if (auto s = Ready("CloseMic"); s != VoiceStatus::Ok) return s;
    micOpen_ = false;
    return VoiceStatus::Ok;
}
VoiceStatus VoiceStandIn::OpenSpeaker() {
    if (auto s = Ready("OpenSpeaker"); s != VoiceStatus::Ok) return s;
    speakerOpen_ = true;
    return VoiceStatus::Ok;
}
VoiceStatus VoiceStandIn::CloseSpeaker() {
    if (auto s = Ready("CloseSpeaker"); s != VoiceStatus::Ok) return s;
    speakerOpen_ = false;
    return VoiceStatus::Ok;
}

}  // namespace eng
