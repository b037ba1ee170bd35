#pragma once
// The voice service's stand-in. Recording writes a WAV file (a quiet tone as long as the
// recording lasted, in unscaled time, up to the longest message length); uploads, downloads and
// transcriptions go over HTTP to a small voice endpoint (the development server's):
//   POST {server}/voice/upload            multipart field "file"  -> {"fileid": "..."}
//   GET  {server}/voice/download?fileid=   -> the file's bytes
//   GET  {server}/voice/stt?fileid=&lang=  -> {"text": "..."}
// Playback completes after the clip's length; rooms are joined and left at once. Every result
// waits for the next Poll.
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "engine/device/VoiceEngine.hpp"

namespace eng {

class VoiceStandIn final : public VoiceEngine {
  public:
    struct Options {
        /// Base URL of the voice endpoint ("http://127.0.0.1:8080"); empty: uploads fail.
        std::string serverUrl;
        /// Samples per second of recordings.
        int sampleRate = 8000;
        /// serverUrl from the "voice_host" setting, else "update_host".
        static Options FromSettings();
    };

    VoiceStandIn() : VoiceStandIn(Options{}) {}
    explicit VoiceStandIn(Options options);
    ~VoiceStandIn() override;

    VoiceStatus SetAppInfo(std::string appId, std::string appKey, std::string openId) override;
    VoiceStatus Init() override;
    void SetHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    int Poll() override;
    VoiceStatus SetMode(VoiceMode mode) override;
    VoiceStatus ApplyMessageKey(int timeoutMs) override;
    VoiceStatus SetMaxMessageLength(int ms) override;
    VoiceStatus StartRecording(const std::string& filePath) override;
    VoiceStatus StopRecording() override;
    VoiceStatus UploadRecordedFile(const std::string& filePath, int timeoutMs) override;
    VoiceStatus DownloadRecordedFile(const std::string& fileId, const std::string& filePath,
                                     int timeoutMs) override;
    VoiceStatus PlayRecordedFile(const std::string& filePath) override;
    VoiceStatus StopPlayFile() override;
    VoiceStatus SpeechToText(const std::string& fileId, int language, int timeoutMs) override;
    VoiceStatus GetFileParam(const std::string& filePath, std::uint32_t& bytes, float& seconds) override;
    VoiceStatus JoinTeamRoom(const std::string& room, int timeoutMs) override;
    VoiceStatus JoinNationalRoom(const std::string& room, int role, int timeoutMs) override;
    VoiceStatus ChangeRole(int role, const std::string& room) override;
    VoiceStatus QuitRoom(const std::string& room, int timeoutMs) override;
    VoiceStatus OpenMic() override;
    VoiceStatus CloseMic() override;
    VoiceStatus OpenSpeaker() override;
    VoiceStatus CloseSpeaker() override;

    // What tests look at.
    bool IsInitialised() const { return initialised_; }
    const std::string& AppId() const { return appId_; }
    const std::string& OpenId() const { return openId_; }
    VoiceMode Mode() const { return mode_; }
    int MaxMessageLengthMs() const { return maxLengthMs_; }
    bool IsRecording() const { return recording_; }
    bool IsPlaying() const { return playing_; }
    bool IsMicOpen() const { return micOpen_; }
    bool IsSpeakerOpen() const { return speakerOpen_; }
    /// Rooms joined, with the role (0 in a team room).
    const std::map<std::string, int>& Rooms() const { return rooms_; }
    /// Calls made, by name ("ChangeRole", "JoinTeamRoom", ...), in order.
    const std::vector<std::string>& CallLog() const { return callLog_; }
    /// Results waiting for Poll (web answers still on the way are not counted).
    std::size_t PendingResults() const { return results_->size(); }
    /// Web requests on the way.
    int RequestsInFlight() const { return *inFlight_; }

    /// Writes a recording of `seconds` at `sampleRate` as a WAV file, atomically.
    static bool WriteRecording(const std::string& path, double seconds, int sampleRate);

  private:
    VoiceStatus Ready(const char* call);
    void Queue(std::function<void(const Handlers&)> result);
    static void CheckRoomName(const std::string& room);

    Options options_;
    Handlers handlers_;
    std::string appId_, appKey_, openId_;
    bool initialised_ = false;
    VoiceMode mode_ = VoiceMode::Messages;
    int maxLengthMs_ = 60000;
    bool recording_ = false;
    std::string recordPath_;
    double recordStart_ = 0;
    bool playing_ = false;
    std::string playPath_;
    double playEnd_ = 0;
    bool micOpen_ = false;
    bool speakerOpen_ = false;
    int nextMemberId_ = 1;
    std::map<std::string, int> rooms_;
    std::vector<std::string> callLog_;
    // Shared with web callbacks, which may outlive this engine.
    std::shared_ptr<std::deque<std::function<void(const Handlers&)>>> results_;
    std::shared_ptr<int> inFlight_;
};

}  // namespace eng
