// The floor under the bot without a window, for bench/startup: a bare Qt Core program, one
// UDP socket on 127.0.0.1 and a notifier that echoes every datagram. What it costs is Qt
// Core's own and the C++ runtime's, none of the bot's.
#include <QCoreApplication>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        std::perror("core_floor");
        return 1;
    }
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [fd] {
        static char buffer[65536];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n = 0;
        while ((n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                               &length)) >= 0) {
            ::sendto(fd, buffer, static_cast<std::size_t>(n), 0,
                     reinterpret_cast<const sockaddr*>(&from), length);
            length = sizeof from;
        }
    });
    return QCoreApplication::exec();
}
