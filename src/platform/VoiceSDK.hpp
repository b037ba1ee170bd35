#pragma once
// Voice chat: the client's one wrapper around the voice service. The scripts drive it through
// GameLuaAPI and hear of results through script functions called by name, from inside
// RecivePoolRequst (which the scripts call regularly) on the main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/device/VoiceEngine.hpp"

class VoiceSDK {
  public:
    /// Made on first use.
    static VoiceSDK& GetInstance();
    /// Forgets the instance and the voice engine (tests, shutdown).
    static void DestroyInstance();

    /// Time-outs of the service's calls, in milliseconds.
    static constexpr int kTransferTimeoutMs = 15000;
    static constexpr int kQuitTimeoutMs = 5000;
    static constexpr int kMessageKeyTimeoutMs = 6000;

    eng::VoiceEngine* m_voiceengine = nullptr;
    std::string appID;   ///< the "voice_app_id" setting
    std::string appKey;  ///< the "voice_app_key" setting; never logged
    std::string m_recordpath;
    std::string fildID;
    std::string voiceTime;
    eng::VoiceMode m_defualtVoiceModel = eng::VoiceMode::Translation;
    eng::VoiceMode m_voiceengineMode = eng::VoiceMode::Translation;
    bool isAlreadyInit = false;

    /// The first call starts the voice engine with RoleID as the member's open id; later calls
    /// do nothing.
    void isCanInit(std::string RoleID);
    void RecivePoolRequst();
    /// 0 to 4 pick that mode; anything else the default mode.
    void SDKSetModel(std::int32_t VoiceengineMode);
    /// Milliseconds.
    void SDKSetVoiceLenth(std::int32_t msTime);
    void SDKStartRecord();
    void SDKStopRecord();
    void SDKUploadFile();
    void SDKPlayReocrdFile(std::string m_fileid);
    void SDKStopPlayRecordFile();
    void SDKSpeechToText(std::string m_fileid);
    void SDKJoinTeamRoom(std::string m_roomName);
    void SDKQuitTeamRoom(std::string m_roomName);
    void SDKJoinNationalRoom(std::string roomName, bool IsAnchor);
    void SDKQuitNationalRoom(std::string roomName);
    /// For role 1 (speaker) or 2 (listener) the service's result code; -1 for any other role.
    std::int32_t ChangeRoleInNationalRoom(std::int32_t toChangeRole, std::string roomName);
    void SDKOpenMic();
    void SDKCloseMic();
    void SDKOpenSpeaker();
    void SDKCloseSpeaker();
    /// Seconds of the recording file; 0 when there is none.
    float SDKGetFileParam();

  private:
    VoiceSDK();
    eng::VoiceEngine& Engine(const char* operation);
    void InstallHandlers();

    static std::unique_ptr<VoiceSDK>& Holder();
};
