#pragma once
// cpp-httplib's default socket options set SO_REUSEPORT, which lets a second server listen on a
// port that one already holds, the two then sharing its requests. Ours hold a port alone: a
// second server on it fails to start and says so.
#include <httplib.h>
#include <sys/socket.h>

namespace vordev {

inline void HoldPortAlone(httplib::Server& server) {
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        // Only so that a restart can take the port while old connections linger in TIME_WAIT.
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

}  // namespace vordev
