/*
 * Turns a video file into raw picture bytes by running ffmpeg as a separate process and reading
 * its output from a loopback socket. The listener has to exist first, because its port is part of
 * ffmpeg's command line; then one connection is accepted and read until ffmpeg closes it. Each
 * failure on the way leaves as a std::runtime_error thrown by one helper, and the sockets close
 * during unwinding.
 */
#include "tests/recording/Ffmpeg.h"

#include <winsock2.h>

#include <cstdlib>
#include <stdexcept>

#include "win32/Strings.h"

using win32_utils::concat;

// Wine starts a Linux program but gives no handle to wait on, and its pipes do not reach one. Its sockets
// do, so ffmpeg sends the pictures to a local port.
namespace {

void require(bool condition, const char* failure) {
    if (!condition) {
        throw std::runtime_error(failure);
    }
}

// Owns one socket. It can't be copied, as two owners would close the same handle twice. An invalid
// socket throws in the constructor, so the destructor never sees one.
class CSocket {
public:
    explicit CSocket(SOCKET socket) : socket_(socket) { require(socket != INVALID_SOCKET, "no socket"); }
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;
    ~CSocket() { closesocket(socket_); }

    // Answers the port.
    u_short listenLocally() const {
        // Port 0 lets the system choose a free port, which getsockname then writes back into
        // `address`.
        sockaddr_in address{AF_INET, 0, {}, {}};
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        auto* const generic = reinterpret_cast<sockaddr*>(&address);
        int size = sizeof address;
        require(bind(socket_, generic, size) == 0 && listen(socket_, 1) == 0 &&
                    getsockname(socket_, generic, &size) == 0,
                "no local port to listen on");
        return ntohs(address.sin_port);
    }

    // Returns the socket itself, so that a blocking call can be wrapped around the wait. Each wait
    // gets 30 seconds of its own, not the decoding as a whole.
    SOCKET whenReadable() const {
        fd_set sockets{1, {socket_}};
        timeval deadline{30, 0};
        require(select(0, &sockets, nullptr, nullptr, &deadline) == 1, "ffmpeg delivered nothing in time");
        return socket_;
    }

private:
    const SOCKET socket_;
};

void startFfmpeg(const std::wstring& arguments, const std::filesystem::path& folder) {
    const wchar_t* program = _wgetenv(L"MORVANE_FFMPEG");
    require(program, "MORVANE_FFMPEG is not set; CTest sets it");
    // CreateProcessW may write into the command line, so it needs a buffer of its own.
    std::wstring commandLine = L"ffmpeg " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    require(CreateProcessW(concat(L"Z:", program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                           nullptr, folder.c_str(), &startup, &process),
            "ffmpeg could not be started; is it installed?");
    const tHandle handles[] = {tHandle(process.hProcess), tHandle(process.hThread)};
}

}  // namespace

std::vector<BYTE> decodeWithFfmpeg(const std::filesystem::path& file, std::wstring_view filters) {
    static WSADATA library;
    static const bool started = WSAStartup(MAKEWORD(2, 2), &library) == 0;
    require(started, "no sockets");

    const CSocket listener(socket(AF_INET, SOCK_STREAM, 0));
    // The file goes in as a bare name, with its folder as the working directory, so that no
    // Windows path reaches the Linux program.
    startFfmpeg(concat(L"-nostdin -v error -i ", file.filename().native(), L" -vf ", filters,
                       L" -fps_mode cfr -f rawvideo tcp://127.0.0.1:", listener.listenLocally()),
                file.parent_path());
    const CSocket connection(accept(listener.whenReadable(), nullptr, nullptr));

    std::vector<BYTE> pictures;
    char piece[16384];
    // A closed connection counts as readable too: recv then answers 0, which ends the loop.
    while (const int size = recv(connection.whenReadable(), piece, sizeof piece, 0)) {
        require(size > 0, "the connection to ffmpeg broke");
        pictures.insert(pictures.end(), piece, piece + size);
    }
    return pictures;
}
