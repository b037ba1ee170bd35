#pragma once
// The enumerations of the game server connection, as the scripts and the server know them.
#include <cstdint>

/// Module id of every server message; signed 16-bit on the wire.
enum MSG_MODULEID : std::int16_t {
    MSG_MODULEID_NONE = 0,
    MSG_MODULEID_CENTRE = 1,
    MSG_MODULEID_AGENT = 2,
    MSG_MODULEID_DATABASE = 3,
    MSG_MODULEID_LOGIN = 4,
    // 5 to 9 are unassigned.
    MSG_MODULEID_GAMEBEGIN = 10,
    MSG_MODULEID_ENTITY = 11,
    MSG_MODULEID_WORLD = 12,
    MSG_MODULEID_SKEP = 13,
    MSG_MODULEID_LUA = 14,
    MSG_MODULEID_SKILL = 15,
    MSG_MODULEID_CHAT = 16,
    MSG_MODULEID_EMAIL = 17,
    MSG_MODULEID_FRIEND = 18,
    MSG_MODULEID_STORE = 19,
    MSG_MODULEID_GAME = 20,
    MSG_MODULEID_RANK = 21,
    MSG_MODULEID_SOCIETY = 22,
    MSG_MODULEID_COUNTRY = 23,
    MSG_MODULEID_AI = 24,
    MSG_MODULEID_MAXID = 25,
};

/// The connection result.
enum class NetResult : std::int32_t {
    Unknown = 0,
    Failed_CreateSocket = 1,
    Success_CreateSocket = 2,
    Failed_ConnectServer = 3,  ///< only passed to the connect-result notification
    Success_ConnectedServer = 4,
    error_connect = 5,  ///< a socket error in connect, its completion, send or close
    idle_connect = 6,   ///< the connection was closed
};

/// Who sends and who receives a frame; the low byte travels in the frame.
enum ENDPOINT : std::int32_t {
    ENDPOINT_NONE = 0,
    ENDPOINT_GAMESERVER = 1,
    ENDPOINT_GAMECLIENT = 2,
    ENDPOINT_CENTRESERVER = 3,
    ENDPOINT_CENTRECLIENT = 4,
    ENDPOINT_AGENTSERVER = 5,
    ENDPOINT_AGENTCLIENT = 6,
    ENDPOINT_DATASERVER = 7,
    ENDPOINT_DATACLIENT = 8,
    ENDPOINT_LOGINSERVER = 9,
    ENDPOINT_MAXID = 10,
};

const char* NetResultName(NetResult result);
