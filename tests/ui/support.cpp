#include "support.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "data/encoding.h"

WorkFolder::WorkFolder() : m_previous(QDir::currentPath()) {
    if (!m_dir.isValid() || !QDir::setCurrent(m_dir.path())) {
        throw std::runtime_error("no temporary working folder");
    }
}

WorkFolder::~WorkFolder() {
    QDir::setCurrent(m_previous);
}

void WorkFolder::write(const std::string& name, std::string_view bytes) const {
    QFile file(m_dir.filePath(QString::fromStdString(name)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
        throw std::runtime_error("cannot write " + name);
    }
}

std::optional<std::string> WorkFolder::read(const std::string& name) const {
    QFile file(m_dir.filePath(QString::fromStdString(name)));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll().toStdString();
}

void WorkFolder::writeAll(std::string_view settings) const {
    write("slova.txt", cp(" кинолог инок кино лог \r\n"));
    write("spisok.txt", cp("кинолог\r\n"));
    write("scores.txt", cp("5=Петя\r\n"));
    write("settings.txt", settings);
    write("Fraz.txt", cp("фраза 0\r\nфраза 1\r\n"));
    write("Admins.txt", cp("Модератор\r\n"));
}

std::string crlfLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string settingsWithPort(std::string_view port) {
    const std::string portLine = "Port=" + std::string(port);
    return crlfLines({cp("Kanal=игра"), "Interval=60", cp("Vladelec=Хозяин"), "!Sled=-7",
                      "BukvaOchko=true", portLine, "ZapretKusok=true", "SlovoVtemu=true",
                      "IPVladelca=", "SlovDoOstanov=5", "!Start=true", "!Stop=false", "!Stat=true",
                      "!Sled=true"});
}

void runLoopFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        runLoopFor(std::chrono::milliseconds(5));
    }
    return true;
}

std::string cp(std::string_view utf8) {
    const auto bytes = encoding::fromUtf8(utf8);
    if (!bytes) {
        throw std::invalid_argument("not Windows-1251 text");
    }
    return *bytes;
}

LoopbackPeer::LoopbackPeer() : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        throw std::runtime_error("no loopback socket");
    }
}

LoopbackPeer::~LoopbackPeer() {
    ::close(m_fd);
}

void LoopbackPeer::sendTo(std::uint16_t port, std::string_view datagram) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    if (::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to) != static_cast<ssize_t>(datagram.size())) {
        throw std::runtime_error("send failed");
    }
}

std::optional<std::string> LoopbackPeer::poll() const {
    std::string buffer(65536, '\0');
    const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0) {
        return std::nullopt;
    }
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

std::uint16_t LoopbackPeer::port() const {
    return boundPort(m_fd);
}

std::uint16_t boundPort(int socket) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}
