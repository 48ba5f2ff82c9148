// A program that takes a local socket's name, for the single-instance tests: it listens at the
// path given, answers "ok" to every connection at once (as a running instance would) and prints
// each line it then receives as "heard <line>". Plain POSIX, so it runs as any user.
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2 || std::strlen(argv[1]) >= sizeof(sockaddr_un::sun_path)) {
        std::fprintf(stderr, "usage: socket_squatter <socket path>\n");
        return 2;
    }
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, argv[1]);
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(server, 8) != 0) {
        std::perror("socket_squatter");
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    for (;;) {
        const int connection = ::accept(server, nullptr, nullptr);
        if (connection < 0)
            continue;
        (void)!::write(connection, "ok\n", 3);
        char buffer[4096];
        std::size_t used = 0;
        ssize_t count = 0;
        while ((count = ::read(connection, buffer + used, sizeof buffer - 1 - used)) > 0) {
            used += std::size_t(count);
            char* end = nullptr;
            while ((end = static_cast<char*>(std::memchr(buffer, '\n', used)))) {
                *end = '\0';
                std::printf("heard %s\n", buffer);
                used -= std::size_t(end + 1 - buffer);
                std::memmove(buffer, end + 1, used);
            }
            if (used == sizeof buffer - 1)
                used = 0;
        }
        if (used > 0)
            std::printf("heard %.*s\n", int(used), buffer);
        std::fflush(stdout);
        ::close(connection);
    }
}
