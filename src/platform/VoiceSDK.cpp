/*
 * Passes the scripts' voice requests to the voice engine and turns the engine's results into calls
 * of script functions by name. isCanInit has to come first, because it sets the engine pointer
 * that requests go through and installs the handlers. After that, regular calls of
 * RecivePoolRequst poll the engine. An upload runs as a chain: the file id and length are kept in
 * fildID and voiceTime, speech to text is requested, and its result sends all three to the script
 * in one event. Playing a message is a chain too: download first, then play.
 */
#include "src/platform/VoiceSDK.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/core/Log.hpp"
#include "engine/core/Settings.hpp"
#include "engine/device/Application.hpp"
#include "src/script/LuaManager.hpp"

namespace {

// A result can arrive when there is no Lua state to receive it; it is then dropped with a warning.
// HasInstance is asked first, so Instance() is reached only when a manager exists.
void CallScript(std::string_view name, std::initializer_list<script::LuaValue> args) {
    if (!LuaManager::HasInstance() || !LuaManager::Instance().LuaState_) {
        eng::Debug::LogWarning(fmt::format("VoiceSDK: no script state for {0}", name));
        return;
    }
    LuaManager::Instance().RunLuaFunction(name, args);
}

int Code(eng::VoiceCompletion code) {
    return static_cast<int>(code);
}

}  // namespace

// Returns the owning pointer by reference so that GetInstance can fill it and DestroyInstance can
// empty it. After a reset the next GetInstance makes a fresh object, which needs isCanInit again.
std::unique_ptr<VoiceSDK>& VoiceSDK::Holder() {
    static std::unique_ptr<VoiceSDK> instance;
    return instance;
}

VoiceSDK& VoiceSDK::GetInstance() {
    auto& instance = Holder();
    // The constructor is private, so std::make_unique could not reach it.
    if (!instance) instance.reset(new VoiceSDK());
    return *instance;
}

void VoiceSDK::DestroyInstance() {
    // The wrapper goes first because it holds a plain pointer to the engine that the next line
    // resets. References got earlier from GetInstance are invalid from here on.
    Holder().reset();
    eng::Voice::Reset();
}

// The two settings are read once, here; this class does not read them again for the same instance.
VoiceSDK::VoiceSDK()
    : appID(eng::Settings::Instance().GetString("voice_app_id")),
      appKey(eng::Settings::Instance().GetString("voice_app_key")) {}

// Common gate of the SDK calls: it throws when isCanInit has not set the pointer, and `operation`
// tells which call it was, as in "VoiceSDK.SDKOpenMic: the voice engine is not started".
eng::VoiceEngine& VoiceSDK::Engine(const char* operation) {
    if (!m_voiceengine)
        throw std::runtime_error(fmt::format("VoiceSDK.{0}: the voice engine is not started", operation));
    return *m_voiceengine;
}

void VoiceSDK::isCanInit(std::string RoleID) {
    if (isAlreadyInit) return;
    // Set before the outcome is known, so a start that fails is not tried again on this instance.
    isAlreadyInit = true;
    m_voiceengine = &eng::Voice::GetEngine();
    eng::VoiceStatus status = m_voiceengine->SetAppInfo(appID, appKey, RoleID);
    // Init runs only once the app info was accepted, so `status` keeps the first failure for the
    // warning below.
    if (status == eng::VoiceStatus::Ok) status = m_voiceengine->Init();
    if (status != eng::VoiceStatus::Ok)
        eng::Debug::LogWarning(
            fmt::format("voice engine did not start (code {0}): check voice_app_id and voice_app_key",
                        static_cast<int>(status)));
    // Also the mode SDKSetModel falls back to for a number out of range.
    m_defualtVoiceModel = eng::VoiceMode::Translation;
    m_voiceengineMode = m_defualtVoiceModel;
    m_voiceengine->SetMode(m_voiceengineMode);
    // The handlers are in place before the message key is requested and before any transfer can be
    // started.
    InstallHandlers();
    m_voiceengine->ApplyMessageKey(kMessageKeyTimeoutMs);
    // One path serves recording, uploading and downloading, so a downloaded message lands in the
    // same file as the player's own recording.
    m_recordpath = eng::Application::persistentDataPath().string() + "/RecordFile.data";
}

// Needs m_voiceengine to be set. Several handlers capture `this`, so they must not run once this
// object is destroyed.
void VoiceSDK::InstallHandlers() {
    eng::VoiceEngine::Handlers h;
    h.onUploadFile = [this](eng::VoiceCompletion code, const std::string& path, const std::string& fileId) {
        if (code == eng::VoiceCompletion::UploadDone) {
            eng::Debug::Log("上传成功");
            // Kept in members because the text arrives later, in onSpeechToText, which builds the
            // event from them.
            fildID = fileId;
            std::uint32_t bytes = 0;
            float seconds = 0;
            m_voiceengine->GetFileParam(path, bytes, seconds);
            voiceTime = fmt::format("{}", seconds);
            m_voiceengine->SpeechToText(fildID, 0, kTransferTimeoutMs);
        } else {
            eng::Debug::Log("上传失败");
            // Same id-length-text shape as the event of a finished upload, with zeros and a blank
            // text, so the script can split both alike.
            CallScript("Main_SendVoiceInfoEvent", {"0-0- "});
        }
    };
    h.onSpeechToText = [this](eng::VoiceCompletion, const std::string&, const std::string& text) {
        // With id "abc", 3.5 seconds and text "hi" the script gets "abc-3.5-hi". The completion
        // code is not looked at.
        CallScript("Main_SendVoiceInfoEvent", {fildID + "-" + voiceTime + "-" + text});
    };
    h.onDownloadFile = [this](eng::VoiceCompletion code, const std::string& path, const std::string&) {
        // A finished download only starts playback, and the script hears of its end from
        // onPlayRecordedFile. A failed download reports through the same script function, since no
        // playback will follow.
        if (code == eng::VoiceCompletion::DownloadDone)
            m_voiceengine->PlayRecordedFile(path);
        else
            CallScript("Main_OnPlayRecordFileComplete", {Code(code)});
    };
    h.onPlayRecordedFile = [](eng::VoiceCompletion code, const std::string&) {
        CallScript("Main_OnPlayRecordFileComplete", {Code(code)});
    };
    h.onJoinRoom = [](eng::VoiceCompletion code, const std::string&, int) {
        CallScript("Main_OnJoinVoiceRoomComplete", {Code(code)});
    };
    h.onQuitRoom = [](eng::VoiceCompletion code, const std::string&, int) {
        CallScript("Main_OnQuitVoiceRoomComplete", {Code(code)});
    };
    // The message key's result and who is speaking are of no interest to the game.
    m_voiceengine->SetHandlers(std::move(h));
}

// Logs instead of throwing when the engine is missing, so scripts may already poll before
// isCanInit.
void VoiceSDK::RecivePoolRequst() {
    if (!m_voiceengine) {
        eng::Debug::Log("m_voiceengine is null");
        return;
    }
    m_voiceengine->Poll();
}

void VoiceSDK::SDKSetModel(std::int32_t VoiceengineMode) {
    eng::VoiceEngine& engine = Engine("SDKSetModel");
    // The range is checked before the cast, so 5 or -1 gives the default mode and not an enum
    // value outside 0 to 4.
    m_voiceengineMode = VoiceengineMode >= 0 && VoiceengineMode <= 4
                            ? static_cast<eng::VoiceMode>(VoiceengineMode)
                            : m_defualtVoiceModel;
    engine.SetMode(m_voiceengineMode);
}

void VoiceSDK::SDKSetVoiceLenth(std::int32_t msTime) {
    Engine("SDKSetVoiceLenth").SetMaxMessageLength(msTime);
}

void VoiceSDK::SDKStartRecord() {
    eng::VoiceEngine& engine = Engine("SDKStartRecord");
    eng::Debug::Log("开始录音");
    engine.StartRecording(m_recordpath);
}

void VoiceSDK::SDKStopRecord() {
    Engine("SDKStopRecord").StopRecording();
}

void VoiceSDK::SDKUploadFile() {
    Engine("SDKUploadFile").UploadRecordedFile(m_recordpath, kTransferTimeoutMs);
}

// Only requests the download; playing starts in the onDownloadFile handler once the file has
// arrived.
void VoiceSDK::SDKPlayReocrdFile(std::string m_fileid) {
    eng::VoiceEngine& engine = Engine("SDKPlayReocrdFile");
    eng::Debug::Log(m_fileid + "路径:" + m_recordpath);
    engine.DownloadRecordedFile(m_fileid, m_recordpath, kTransferTimeoutMs);
}

void VoiceSDK::SDKStopPlayRecordFile() {
    Engine("SDKStopPlayRecordFile").StopPlayFile();
}

void VoiceSDK::SDKSpeechToText(std::string m_fileid) {
    Engine("SDKSpeechToText").SpeechToText(m_fileid, 0, kTransferTimeoutMs);
}

void VoiceSDK::SDKJoinTeamRoom(std::string m_roomName) {
    // The gate's exception is caught as well, so joining without an engine ends in a log line and
    // not in an exception for the caller.
    try {
        Engine("SDKJoinTeamRoom").JoinTeamRoom(m_roomName, kTransferTimeoutMs);
    } catch (const std::exception& e) {
        eng::Debug::LogError(std::string("加入小队实时语音房间出错:") + e.what());
    }
}

void VoiceSDK::SDKQuitTeamRoom(std::string m_roomName) {
    try {
        Engine("SDKQuitTeamRoom").QuitRoom(m_roomName, kQuitTimeoutMs);
    } catch (const std::exception& e) {
        eng::Debug::LogError(std::string("退出小队实时语音房间出错:") + e.what());
    }
}

void VoiceSDK::SDKJoinNationalRoom(std::string roomName, bool IsAnchor) {
    Engine("SDKJoinNationalRoom")
        .JoinNationalRoom(roomName, IsAnchor ? eng::kVoiceRoleAnchor : eng::kVoiceRoleAudience,
                          kTransferTimeoutMs);
}

void VoiceSDK::SDKQuitNationalRoom(std::string roomName) {
    try {
        Engine("SDKQuitNationalRoom").QuitRoom(roomName, kQuitTimeoutMs);
    } catch (const std::exception& e) {
        eng::Debug::LogError(std::string("退出国战语音房间出错：") + e.what());
    }
}

std::int32_t VoiceSDK::ChangeRoleInNationalRoom(std::int32_t toChangeRole, std::string roomName) {
    // Tested before the engine is asked for, so a wrong role gives -1 even when the engine was not
    // started.
    if (toChangeRole != eng::kVoiceRoleAnchor && toChangeRole != eng::kVoiceRoleAudience) return -1;
    return static_cast<std::int32_t>(Engine("ChangeRoleInNationalRoom").ChangeRole(toChangeRole, roomName));
}

void VoiceSDK::SDKOpenMic() {
    Engine("SDKOpenMic").OpenMic();
}
void VoiceSDK::SDKCloseMic() {
    Engine("SDKCloseMic").CloseMic();
}
void VoiceSDK::SDKOpenSpeaker() {
    Engine("SDKOpenSpeaker").OpenSpeaker();
}
void VoiceSDK::SDKCloseSpeaker() {
    Engine("SDKCloseSpeaker").CloseSpeaker();
}

// Measures whatever m_recordpath holds now, which may be a downloaded message. Any status but Ok
// counts as 0 seconds.
float VoiceSDK::SDKGetFileParam() {
    std::uint32_t bytes = 0;
    float seconds = 0;
    if (Engine("SDKGetFileParam").GetFileParam(m_recordpath, bytes, seconds) != eng::VoiceStatus::Ok)
        return 0;
    return seconds;
}
