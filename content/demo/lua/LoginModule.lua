-- The demo's login and voice message flow, through the channel SDK and the voice service.
--
-- With the phone stand-in (content/demo/phone.json) the login goes: SDKLogin -> the phone answers
-- OmbrelLoginResult -> LoginOK(text) at once -> the client posts the aggregator's login check ->
-- LoginOK() when it answers. Then a two-second voice message is recorded, uploaded, transcribed
-- (Main_SendVoiceInfoEvent) and played back (Main_OnPlayRecordFileComplete).
--
-- Main.lua runs it with:  require("LoginModule"); LoginModule.Start()  and calls
-- LoginModule.Update() from Main_Update.

LoginModule = LoginModule or {}

local confirmed = false
local voiceStarted = false

local function say(fmt, ...)
  print("[demo] " .. string.format(fmt, ...))
end

function LoginModule.Start()
  say("channel %d on \"%s\"", GameLuaAPI.ChannelID, GameLuaAPI.SDKGetPhoneInfo())
  GameLuaAPI.SDKLogin()
end

-- Called twice per login: with the aggregator's text when the SDK reports the login, and with
-- no argument once the aggregator's login check answered.
function LoginModule.LoginOK(text)
  if text then
    -- The text carries the token: the scripts keep it to themselves.
    say("SDK login of %s (login type %d)", GameLuaAPI.Uid, GameLuaAPI.LoginType)
    return
  end
  say("login confirmed by the aggregator: %s", GameLuaAPI.Uid)
  confirmed = true
end

function LoginModule.Logout()
  say("logged out")
  confirmed = false
end

function LoginModule.Exit()
  say("the SDK asks to leave")
end

function LoginModule.GetSdkStr(text) say("sdk string %d bytes", #text) end
function LoginModule.GetSdkTwoStr(text) say("sdk two strings %d bytes", #text) end

local function voiceMessage()
  GameLuaAPI.VoiceInitSDK(GameLuaAPI.Uid)
  GameLuaAPI.VoiceSetVoiceLenth(10000)
  GameLuaAPI.VoiceStartRecord()
  coroutine.wait(2)
  GameLuaAPI.VoiceStopRecord()
  say("recorded %.1f s", GameLuaAPI.VoiceGetFileParam())
  GameLuaAPI.VoiceUploadFile()
end

-- "fileid-seconds-transcription", or "0-0- " when the upload failed.
function Main_SendVoiceInfoEvent(info)
  local id, seconds, text = string.match(info, "^([^-]*)-([^-]*)-(.*)$")
  if id == "0" then
    say("voice message upload failed")
    return
  end
  say("voice message %s (%s s): %s", id, seconds, text)
  -- A receiver would get the info through the game server; the demo plays its own message.
  GameLuaAPI.VoicePlayReocrdFile(id)
end

function Main_OnPlayRecordFileComplete(code)
  say("voice playback finished (code %d)", code)
end

function Main_OnJoinVoiceRoomComplete(code) say("joined a voice room (code %d)", code) end
function Main_OnQuitVoiceRoomComplete(code) say("left a voice room (code %d)", code) end

function LoginModule.Update()
  if confirmed and not voiceStarted then
    voiceStarted = true
    coroutine.start(voiceMessage)
  end
  if voiceStarted then GameLuaAPI.VoiceRecivePoolRequst() end
end

return LoginModule
