#pragma once
// The voice chat service as the client sees it: recorded voice messages (record, upload,
// download, play, speech to text) and live rooms (a team room; a national room with speakers and
// listeners). Calls return a status at once; their results arrive later through the handlers,
// which run only inside Poll, on the caller's (main) thread.
//
// A real service SDK would sit behind this interface on a phone build; desktop, headless and
// test runs use VoiceStandIn.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace eng {

enum class VoiceMode : int {
    RealTime = 0,
    Messages = 1,
    Translation = 2,
    RealTimeTranslation = 3,
    HighQuality = 4
};

/// What a call returns at once.
enum class VoiceStatus : int {
    Ok = 0,
    NotInitialised = 1,
    BadArgument = 2,
    Busy = 3,
    FileError = 4,
    NotInRoom = 5,
    NotRecording = 6,
};

/// What a result handler is told.
enum class VoiceCompletion : int {
    JoinRoomDone = 10,
    JoinRoomFailed = 11,
    QuitRoomDone = 20,
    QuitRoomFailed = 21,
    MessageKeyDone = 30,
    MessageKeyFailed = 31,
    UploadDone = 40,
    UploadFailed = 41,
    DownloadDone = 50,
    DownloadFailed = 51,
    SpeechToTextDone = 60,
    SpeechToTextFailed = 61,
    PlayDone = 70,
    RoleChangeDone = 80,
};

/// Room roles in the national room.
constexpr int kVoiceRoleAnchor = 1;
constexpr int kVoiceRoleAudience = 2;

class VoiceEngine {
  public:
    struct Handlers {
        std::function<void(VoiceCompletion, const std::string& room, int memberId)> onJoinRoom;
        std::function<void(VoiceCompletion, const std::string& room, int memberId)> onQuitRoom;
        std::function<void(VoiceCompletion)> onMessageKey;
        std::function<void(VoiceCompletion, const std::string& filePath, const std::string& fileId)>
            onUploadFile;
        std::function<void(VoiceCompletion, const std::string& filePath, const std::string& fileId)>
            onDownloadFile;
        std::function<void(VoiceCompletion, const std::string& filePath)> onPlayRecordedFile;
        std::function<void(VoiceCompletion, const std::string& fileId, const std::string& text)>
            onSpeechToText;
        std::function<void(VoiceCompletion, const std::string& room, int role)> onRoleChanged;
        /// Members who started (status 1) or stopped (0) speaking.
        std::function<void(int memberId, int status)> onMemberVoice;
    };

    virtual ~VoiceEngine() = default;

    /// The application's id and key at the service and this member's open id.
    virtual VoiceStatus SetAppInfo(std::string appId, std::string appKey, std::string openId) = 0;
    virtual VoiceStatus Init() = 0;
    virtual void SetHandlers(Handlers handlers) = 0;
    /// Delivers the results that are ready through the handlers; returns how many.
    virtual int Poll() = 0;
    virtual VoiceStatus SetMode(VoiceMode mode) = 0;
    virtual VoiceStatus ApplyMessageKey(int timeoutMs) = 0;
    /// Longest voice message, in milliseconds.
    virtual VoiceStatus SetMaxMessageLength(int ms) = 0;

    virtual VoiceStatus StartRecording(const std::string& filePath) = 0;
    virtual VoiceStatus StopRecording() = 0;
    virtual VoiceStatus UploadRecordedFile(const std::string& filePath, int timeoutMs) = 0;
    virtual VoiceStatus DownloadRecordedFile(const std::string& fileId, const std::string& filePath,
                                             int timeoutMs) = 0;
    virtual VoiceStatus PlayRecordedFile(const std::string& filePath) = 0;
    virtual VoiceStatus StopPlayFile() = 0;
    virtual VoiceStatus SpeechToText(const std::string& fileId, int language, int timeoutMs) = 0;
    /// Size in bytes and length in seconds of a recorded file.
    virtual VoiceStatus GetFileParam(const std::string& filePath, std::uint32_t& bytes, float& seconds) = 0;

    /// Room calls throw std::invalid_argument for a room name the service refuses, and QuitRoom
    /// for a room this member is not in.
    virtual VoiceStatus JoinTeamRoom(const std::string& room, int timeoutMs) = 0;
    virtual VoiceStatus JoinNationalRoom(const std::string& room, int role, int timeoutMs) = 0;
    virtual VoiceStatus ChangeRole(int role, const std::string& room) = 0;
    virtual VoiceStatus QuitRoom(const std::string& room, int timeoutMs) = 0;
    virtual VoiceStatus OpenMic() = 0;
    virtual VoiceStatus CloseMic() = 0;
    virtual VoiceStatus OpenSpeaker() = 0;
    virtual VoiceStatus CloseSpeaker() = 0;
};

/// The process's voice engine.
class Voice {
  public:
    Voice() = delete;
    /// The installed engine; on first need, a VoiceStandIn configured from the settings.
    static VoiceEngine& GetEngine();
    static void UseEngine(std::unique_ptr<VoiceEngine> engine);
    static bool HasEngine();
    static void Reset();
};

}  // namespace eng
