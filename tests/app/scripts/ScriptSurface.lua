-- Walks the client's own classes as a game's scripts see them: every class, method, field and
-- enumeration with its shape (made by scripts or not; read-write, read-only, write-only). Each
-- mismatch becomes one line of the "surface_failures" setting, which the test reads after the run.
local rows = {
  { "AnimationEventSimulator", new = false,
    methods = { "SetModel", "Play", "Reset" },
    fields = { events_ = "rw", current_animation_ = "rw" } },
  { "AttachComp", new = false,
    methods = { "SetPosOffset", "ForceUpdate" },
    fields = { attachTarget = "rw", usePosition = "rw", useRotation = "rw", useScale = "rw", useOffset = "rw", posOffset = "rw" } },
  { "AvartarStateManager", new = false,
    methods = { "UpdateAnimator", "IsAttacking", "SetSkillItem", "GotoState", "GotoGeneralState", "GotoNextState", "OnApplyCombo", "OnApplyGeneralAttack", "OnApplyVocationAttack", "OnAnimationEnd", "SetStateAnimation", "GetSkillItem", "OnBeHit", "GotoBeHit", "CanAutoSelectEnemy", "PlayAnimation", "OnSetNavDestination", "OnNavArrived", "IsStand", "ApplySkillID", "LoadEffect", "DestoryEffect", "Reset" },
    fields = { next_state_ = "rw", current_state_ = "rw", attackEffectScale = "rw", target_ = "rw", UseEquipSkill = "rw", LuaComp = "ro" } },
  { "CameraController", new = false,
    methods = { "OnEnable", "DoCameraAction", "StopCameraAction" },
    fields = { offsetY_ = "rw", alpha_temp_ = "rw", alpha_2d_ = "rw", beta_temp_ = "rw", speed_ = "rw", target_ = "rw", tCameraSpeed_ = "rw", distance_temp_ = "rw", distance_2d_ = "rw", isFly = "rw", followCamAngle = "rw", followCamDistance = "rw", followCamSpeed = "rw", followCamTargetY = "rw", followCamIsCoerceAngle = "rw", isInAction = "rw", actionCurFov = "rw", actionCurDistance = "rw", camera_inner_left_bottom_ = "rw", camera_inner_right_top_ = "rw", alpha_ = "rw", beta_ = "rw", distance_ = "rw", IsFollow = "rw", IsGuide = "rw", FieldOfView = "rw" } },
  { "DummyComp", new = false,
    methods = { "OnEnable" },
    fields = {  } },
  { "eAS", enum = true },
  { "FollowEffectComp", new = false,
    methods = { "Init", "InitEx" },
    fields = { speed = "rw", minDistance = "rw", maxLifeTime = "rw", autoRotate = "rw", isHighPriority = "rw", explodeEffectName = "rw" } },
  { "FPS", new = false,
    methods = { "PauseFpsCount", "ResumeFpsCount" },
    fields = { x_ = "rw", y_ = "rw", curFPS = "rw", hideFPS = "rw" } },
  { "GameGlobal", new = true,
    methods = {  },
    fields = { tIs2D_ = "rw", versionFileName = "ro", packName = "ro", url_zone_ = "ro", url_zone2_ = "ro", url_zone3_ = "ro", url_ver_ = "ro", url_ver2_ = "ro", url_ver3_ = "ro" } },
  { "GameLuaAPI", new = true,
    methods = { "SDKLogin", "SDKLogOut", "SDKLoginOut", "SDKLoginGoogle", "SDKLoginFB", "SDKLoginVisitor", "SDKRecordtEvent", "SDKLoginWX", "QuitGame", "CheckAutoLogin", "SDKGetPhoneInfo", "SetRoleData", "submitRoleData", "SetPosition", "Recharge", "GetJavaManifestValue", "IsIPhoneX", "IsAndroidEmulator", "SendDataToSdk", "OpenUrl", "EnterCenter", "SelectImage", "showNaverCafe", "openNaverCafeApp", "firstTimeExperience", "retention", "purchaseCompleteLog", "OpenCsCenter", "VoiceInitSDK", "VoiceRecivePoolRequst", "VoiceSetModel", "VoiceSetVoiceLenth", "VoiceStartRecord", "VoiceStopRecord", "VoiceUploadFile", "VoicePlayReocrdFile", "VoiceStopPlayRecordFile", "VoiceSpeechToText", "VoiceJoinTeamRoom", "VoiceQuitRoom", "VoiceJoinNationalRoom", "VoiceQuitNationalRoom", "ChangeRoleInNationalRoom", "VoiceOpenMic", "VoiceCloseMic", "VoiceOpenSpeaker", "VoiceCloseSpeaker", "VoiceGetFileParam", "GetDeviceModel" },
    fields = { Uid = "rw", LoginType = "rw", Fauth = "rw", SdkLoginParam = "rw", LoginUserJson = "rw", Channel = "ro", ChannelID = "ro" } },
  { "GMMessage", new = false,
    methods = { "SendWWWPost", "LoadWWWPost", "SendWWWPostHead", "LoadWWWPostHead", "ClearHead", "AddHead" },
    fields = {  } },
  { "Helper", new = true,
    methods = { "GetCoreVer", "String2Floats", "CSVString2Vector3", "String2Ints", "String2UInts", "StringToParam", "StringToPrizes", "IsFloatEqual", "GetHalfScreenInWorldSpaceX", "GetHalfScreenInWorldSpaceY", "GetAssetBundleName", "StopMusic", "PlayMusic", "GetChild", "GetChildren", "AddChild", "ResetStopGameCounter", "AttackBone", "GetGemName", "getMD5Str", "HmacSha1Sign", "AntiCheatEncode", "AntiCheatDecode", "Encode", "Decode", "CalculateItems", "GetGraphicsLevel", "SetGraphicsLevel", "FireCameraMove", "GetLuaByteBuffer", "GetBatteryLevel", "GetMemeroyAvailable", "GetNetType", "ClearObjMemory", "GetDivideInt", "GetBit", "SetBit", "ResetBit", "GetLuaAIModuleHitFunc", "GetLuaGetTargetTransformFunc", "MultiSetRotation", "CalcCamearRotation", "SetObjectPositionOffset", "GetObjectPosition", "SetObjectPosition", "GetObjectScale", "SetObjectScale", "GetObjectRotation", "SetObjectRotation", "SetSmallMapObjectRotation", "FindChildAndGetUIProgressBar", "FindChildAndGetUILabel", "FindChildAndGetUISprite", "GetChildByName", "GetTransChildByName", "GetCurFPS", "ForceSyncHeroPosition", "SetSyncHeroPositionInterval", "SetParticleScale", "SetTimeText", "AddLuaDataComp", "AddPickComp", "AddAnimationEventSimulator", "InitDummy", "InitMonster", "InitNPC", "InitCollect", "DestroyObjAllChild", "DestroyTransAllChild", "ReportStep", "GetInstallationUUID", "SendHttp", "GetNetWorkType", "GetDownloadQueueStatus", "StartDownloadPack", "GetDownloadPackStatus", "GetAllPackSize", "GetDownloadingPackSize", "GetDownloadingPackLeftSize", "GetDownloadingPackTotal", "GetDownloadingPackLeft", "ResetTipDownload", "SetHideDownloadTips", "GetHideDownloadTips", "GetGameNeedRam", "GetAvailableInternalMemorySize", "GetAvailableExternalMemorySize", "InitTerrain", "SetModelColor", "SetModelColorEx", "SetObjectRenderQueue", "AddToModelPool", "GetModelPoolObj", "UpdateModelPoolObj", "ClearModelPoolObj", "SetCameraFadeBlack", "GetStringLength", "GetStringChar", "StringInsert", "StringRemove", "StringRemoveCount", "GetIosGeneration", "SetHeroFootStepSound", "SetHeroRideStepSound", "PackExSign1" },
    fields = { phone_ = "rw", logReporter = "rw", mainLogicObj = "rw", tTerrainGeometry_ = "rw", tIsPoorDevice_ = "rw", tMemoryAvailable_ = "rw", tIMEI_ = "rw", tPauseEffect_ = "rw", tPauseOtherEffect_ = "rw", bPauseFightSound = "rw", fFightSoundRange = "rw", SkillEffectLimitNum = "rw", NormalEffectLimitNum = "rw", nGameNeedSpace = "rw", nGameNeedRam = "rw", testFlag = "rw", music_file_ = "rw", volume_ = "rw", tUserName_ = "rw", tPassWord_ = "rw", tZoneID_ = "rw", tZoneName_ = "rw", tPackageSerialNumber = "rw", version_diff_ = "rw", tIsPublisher_ = "rw", SO_ = "rw", fModelPoolInvalidTime = "rw", strHeroWalkStepSound = "rw", strHeroRideStepSound = "rw", Hero = "rw", StopGame = "rw", eCameraMove = "rw", tIs2D_ = "ro", main = "ro" } },
  { "HeroComp", new = false,
    methods = { "OnEnable", "OnDestroy" },
    fields = { arrowType = "rw", arrowObj = "rw", arrowTarget = "rw", targetPos = "rw" } },
  { "HotResManager", new = true,
    methods = { "DecodeStreamingAssetsFileName", "Cache", "GetDownloadUrl", "IsUsePack", "SetUsePack", "GetAssetBundle", "LoadAssetBundleAsync", "IsBundleLoaded", "IsBundleDownloaded", "GetBundlePackID", "ReadPb", "ReadLua", "ReadUI", "ReadAtlas", "ReadImage", "GetModelABName", "ReadModel", "ReadSound", "ReadModelAsync", "ReadFx", "GetSceneABName", "ReadScene", "ReadTile2D", "ReadImageWWW", "ReleaseImageWWW", "CheckReleaseImageWWW" },
    fields = { abcodes_ = "rw", url_ = "rw", nDownloadShowRate = "rw", items_ = "rw", Pb_ = "rw", Lua_ = "rw", UI_ = "rw", WWW_STREAM_ASSET_PATH = "ro", FILE_STREAM_ASSET_PATH = "ro", UseHotBundle = "ro", url_ver = "ro" } },
  { "LuaDataComp", new = false,
    methods = {  },
    fields = { UID = "rw", InterruptAttack = "rw", horse = "rw" } },
  { "LuaMonoBehavior", new = false,
    methods = { "ReExecuteLuaFile", "Destroy", "CallLuaFunction", "RunLuaFile", "AddClick", "AddToggleChange", "AddInputChange", "AddComponent", "AddWWW", "DoString", "Register", "UnRegister", "RegisterFunc", "AddWaitForEndOfFrame", "DontDestroyOnLoad" },
    fields = { LuaFile_ = "rw" } },
  { "MonsterComp", new = false,
    methods = { "OnEnable" },
    fields = {  } },
  { "NavigationComp", new = false,
    methods = { "Stop", "HasArrived", "SetNavDestination", "AdjustPosition", "SetNavDirection", "InitNavMeshAgent", "SetNavAgent", "SetRotationTarget", "StopRotation", "StartDash", "StopDash", "IsDashing", "SetScale", "Reset" },
    fields = { nav_mesh_agent_ = "rw", run_speed_ = "rw", eStop = "rw", eStopRotation = "rw", effect_ = "rw", rotate_speed = "rw", direction_moving_ = "rw", destination_ = "rw", LuaCallbackOnStop = "rw", HasDestination = "rw" } },
  { "NetResult", enum = true },
  { "Network", new = true,
    methods = { "SetIP", "SetPort", "Connect", "ConnectCallback", "SendFromLua", "Send", "IsConnected", "SendCallback", "Receive", "PushPacket", "PopPacket", "GetRecvMsgLength", "Close", "GetNetWorkResult", "OnConnectClose", "StartCheckReconnect", "ReconnectUpdate", "compress", "encodeWP_" },
    fields = { IP = "rw", PORT = "rw", messages_ = "rw", network_state_ = "rw", eConnectResult_ = "rw" } },
  { "ParticleSystemControler", new = false,
    methods = { "Pause", "Resume", "InitLevelObject", "OnFpsChanged", "SetScale" },
    fields = { levelObject1 = "rw", levelObject2 = "rw", levelObject3 = "rw", lifeTime = "rw", inherit_rotation_ = "rw", ps_ = "rw", offsetY_ = "rw", Parent = "wo" } },
  { "PickComp", new = false,
    methods = { "AddPick", "Reset" },
    fields = {  } },
  { "Premier", new = false,
    methods = { "GetNetwork", "SetServerTime", "SetCheater", "GetTimerManager", "OnRequestReconnect", "GetSchemeCenter", "Create", "RegisterLuaModule", "TriggerChargeTimer", "OnChargeTimer", "Destroy", "ProcessNetMessage", "DispatchNetMessage", "CloseWaitingTips", "GetServerTime", "GetDateTime", "IsSameDay", "CalcApartDay" },
    fields = { main_ = "rw", charge_timer_ = "rw", is_charge_cooling_ = "rw", cheater_ = "rw", animation_events_ = "rw", animation_events_ex = "rw", aniEventObjCache = "rw", IsCreated = "rw", Instance = "ro" } },
  { "ShaderColorChange", new = false,
    methods = { "OnEnable", "OnDisable" },
    fields = { mMaxLife = "rw", mColor = "rw" } },
  { "ShadowCamera", new = false,
    methods = {  },
    fields = { sc_ = "rw", distance_ = "rw", alpha_ = "rw", beta_ = "rw", projector_ = "rw", hero_ = "rw" } },
  { "ShakeCameraSphereComp", new = false,
    methods = { "OnEnable", "OnDisable" },
    fields = { current_ = "rw", range_ = "rw", speed_ = "rw", time_ = "rw", pauseShake = "rw", rand_ = "rw" } },
  { "SmoothPage", new = false,
    methods = { "PageDown", "PageUp", "FirstPage" },
    fields = {  } },
  { "SynComp", new = false,
    methods = { "SyncRun", "SyncPosition", "SyncOrientation", "SyncAttack", "SyncAttackPos" },
    fields = {  } },
  { "TerrainMeshComp", new = false,
    methods = { "ShowEffect" },
    fields = { effect_ = "rw" } },
  { "TouchMove2D", new = false,
    methods = { "onPress" },
    fields = { hero_speed_ = "rw", origin_position_ = "rw", origin_position_screen_ = "rw", focus_ = "rw", mThisTouch = "rw", back_ground = "rw", back_pos1 = "rw", back_pos2 = "rw" } },
  { "UIDragPageScrollView", new = false,
    methods = { "OnItemPressed" },
    fields = { mMinPage = "rw", mMaxPage = "rw", mCurrentPage = "rw", mPageWidth = "rw", onPageChange = "rw", mTriggerDistance = "rw" } },
  { "UILabelRich", new = false,
    methods = {  },
    fields = { text = "rw" } },
}

local failures = {}
local function fail(text) failures[#failures + 1] = text end

local host = GameObject.New("surface")
local made = {
  Premier = function() return Premier.Instance end,
  GMMessage = function() return GMMessage end,  -- statics only
}

local function instance(row)
  local name = row[1]
  if made[name] then return made[name]() end
  if row.new then
    local ok, obj = pcall(function() return _G[name].New() end)
    return ok and obj or nil
  end
  return host:AddComponent(name)
end

local function try(f, ...)
  local ok, value = pcall(f, ...)
  return ok, value
end

for _, row in ipairs(rows) do
  local name = row[1]
  local cls = rawget(_G, name)
  if type(cls) ~= "table" then
    fail(name .. " is not registered")
  elseif row.enum then
    if type(cls.IntToEnum) ~= "function" then fail(name .. ".IntToEnum missing") end
  else
    local hasNew = try(function() return cls.New end)
    if hasNew ~= row.new then fail(name .. ".New " .. (hasNew and "exists" or "is missing")) end
    local obj = instance(row)
    if obj == nil then fail(name .. ": no instance") end
    for _, m in ipairs(row.methods) do
      local ok, f = try(function() return cls[m] end)
      if not ok or type(f) ~= "function" then fail(name .. "." .. m .. " is no method") end
    end
    for k, kind in pairs(row.fields) do
      -- Static members answer on the class table, the others on an object.
      local target = cls
      local ok, v = try(function() return cls[k] end)
      if not ok and obj ~= nil then
        target = obj
        ok, v = try(function() return obj[k] end)
      end
      if kind == "wo" then
        if ok then
          fail(name .. "." .. k .. " reads, but is write-only")
        elseif not tostring(v):find("write%-only") then
          fail(name .. "." .. k .. ": " .. tostring(v))
        end
      elseif not ok then
        fail(name .. "." .. k .. " does not read: " .. tostring(v))
      else
        local written, e = try(function() target[k] = v end)
        if kind == "rw" and not written then
          fail(name .. "." .. k .. " cannot be written back: " .. tostring(e))
        elseif kind == "ro" and (written or not tostring(e):find("read%-only")) then
          fail(name .. "." .. k .. " is not read-only: " .. tostring(e))
        end
      end
    end
  end
end

Prefs.SetString("surface_failures", table.concat(failures, "\n"))
Prefs.SetInt("surface_rows", #rows)
