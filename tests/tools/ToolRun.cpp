/*
 * Starts programs as child processes whose standard input is /dev/null and whose output goes to
 * two temporary files, then polls for their end. The one-shot run and the background process share
 * the same spawning step; they differ in who decides when the child stops. Output is read back
 * from the files, so a child that prints a lot can't block on a full pipe while the parent sleeps.
 * A child has to be waited for before its exit code exists, and its files are removed after that.
 * The other helpers pick ports, probe them and read or write whole files.
 */
#include "ToolRun.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/Emulator.hpp"

namespace fs = std::filesystem;

namespace tools_test {
namespace {

// Builds a name and creates nothing; the file appears when the child opens it. The process id
// separates test programs running side by side, and the static generator separates calls within
// one program.
fs::path OutputFile(const char* kind) {
    static std::mt19937_64 random(std::random_device{}());
    return fs::temp_directory_path() /
           ("vortool-" + std::to_string(::getpid()) + "-" + std::to_string(random()) + kind);
}

// The pointers in argv point into args, so args must stay unchanged from here to the exec. An
// empty list throws from at(0) before anything is forked.
pid_t Spawn(const std::vector<std::string>& programArgs, const fs::path& out, const fs::path& err) {
    // Programs of this build run through the build's emulator; the system's (nginx) as they are.
    std::vector<std::string> args;
    if (programArgs.at(0).starts_with(VOR_BUILD_DIR)) args = test::EmulatorWords();
    args.insert(args.end(), programArgs.begin(), programArgs.end());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The files are opened in the child, so for a moment after the fork the parent may find no
        // file; ReadFile then gives an empty string.
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::execv(argv[0], argv.data());
        // Reached when execv fails, since it doesn't return on success. The reason and the program
        // go to the redirected standard error, and _exit skips the exit handlers and buffered
        // streams inherited from the parent. The caller sees code 127.
        const char* why = std::strerror(errno);
        [[maybe_unused]] auto written = ::write(2, why, std::strlen(why));
        written = ::write(2, argv[0], std::strlen(argv[0]));
        ::_exit(127);
    }
    return pid;
}

// A child ended by a signal has no exit code and maps to -1.
int CodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string Built(const std::string& relative) {
    return (fs::path(VOR_BUILD_DIR) / relative).string();
}

fs::path SourceDir() {
    const char* dir = std::getenv("VOR_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

std::vector<std::string> VordevServed(const std::string& log) {
    std::vector<std::string> paths;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // A line needs at least three words: "GET /a 200" gives "/a", while a 404, another method
        // or a shorter line is skipped. A path served twice is listed twice.
        std::istringstream words(line);
        std::string method, path, status;
        if (words >> method >> path >> status && method == "GET" && status == "200") paths.push_back(path);
    }
    return paths;
}

// A file that can't be opened reads as an empty string, with no error.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& text) {
    // A bare file name has no folder part, so there is nothing to create.
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

RunResult RunTool(const std::vector<std::string>& args, std::chrono::seconds guard) {
    const fs::path out = OutputFile(".out"), err = OutputFile(".err");
    pid_t pid = Spawn(args, out, err);
    RunResult result;
    const auto end = std::chrono::steady_clock::now() + guard;
    int status = 0;
    while (true) {
        // The child is asked before the clock, so one that has just ended still counts as finished
        // even if the guard time is over.
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.code = CodeOf(status);
            break;
        }
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On both ways out of the loop the child has been reaped, so what it wrote is complete.
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    std::error_code ec;
    fs::remove(out, ec);
    fs::remove(err, ec);
    return result;
}

Background::Background(const std::vector<std::string>& args)
    : out_(OutputFile(".out")), err_(OutputFile(".err")) {
    pid_ = Spawn(args, out_, err_);
}

Background::~Background() {
    // The process must be gone before its files are removed. After an earlier Stop this call
    // returns at once.
    Stop();
    std::error_code ec;
    fs::remove(out_, ec);
    fs::remove(err_, ec);
}

std::string Background::WaitForOutput(const std::string& text, std::chrono::seconds guard) {
    const auto end = std::chrono::steady_clock::now() + guard;
    while (true) {
        std::string out = ReadFile(out_);
        // A timeout also returns the output so far, so callers have to search the result again to
        // know whether the text came.
        if (out.find(text) != std::string::npos || std::chrono::steady_clock::now() > end) return out;
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped here, so its id may be reused by the system; -1 keeps Stop from
            // signalling a stranger. The files are read again for what was written between the
            // last read and the end.
            pid_ = -1;
            return ReadFile(out_);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string Background::Err() const {
    return ReadFile(err_);
}

int Background::Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // The process gets 30 seconds to end by itself after SIGTERM, then SIGKILL ends it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return CodeOf(status);
}

int FreePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back. The socket is
    // closed before returning, so nothing reserves the port.
    a.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(s);
    return ntohs(a.sin_port);
}

bool WaitForPort(int port, std::chrono::seconds guard) {
    const auto end = std::chrono::steady_clock::now() + guard;
    while (std::chrono::steady_clock::now() < end) {
        // Each attempt uses a new socket, because the state of one whose connect failed is
        // unspecified. A successful probe is a real connection that the server sees open and
        // close.
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace tools_test
