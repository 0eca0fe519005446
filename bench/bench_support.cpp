/*
 * Helpers for the hand-run benchmarks: a temporary folder that deletes itself, a work folder
 * filled from the shipped defaults with its settings pointed at a chosen port, a program started
 * as a child in that folder with its output in a log, and a UDP peer on loopback. A benchmark
 * makes a Folder, fills it with prepareWorkFolder, starts the bot there as a Child, and then talks
 * to it through a Peer. The Child's stop ends the program and reports its peak resident size.
 */
#include "bench/bench_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "data/data_files.h"
#include "data/encoding.h"
#include "data/linelist.h"
#include "data/settings_schema.h"
#include "link/packet.h"
#include "tests/support/loopback_socket.h"

namespace bench {

namespace fs = std::filesystem;

std::string win1251(std::string_view utf8) {
    return encoding::fromUtf8Lossy(utf8);
}

Folder::Folder() {
    // mkdtemp replaces the trailing XXXXXX in place, so afterwards pattern holds the path of the
    // folder it made.
    std::string pattern = (fs::temp_directory_path() / "bukvomes-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    m_path = pattern;
}

Folder::~Folder() {
    // The error_code overload, so the destructor never throws even when removal fails.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One check after the write covers both a failed open and a failed write, since either leaves
    // the stream failed.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string shippedFile(std::string_view name) {
    return readFile((fs::path(BUKVOMES_DEFAULTS) / name).string());
}

std::uintmax_t prepareWorkFolder(const Folder& folder, std::uint16_t port,
                                 const std::string* dictionary, const std::string* wordList) {
    const fs::path defaults = BUKVOMES_DEFAULTS;
    // Every file of kAll is copied, overwriting any that is already there; a given dictionary or
    // word list then replaces its copy.
    for (const char* name : data_files::kAll) {
        fs::copy_file(defaults / name, folder.file(name), fs::copy_options::overwrite_existing);
    }
    if (dictionary != nullptr) {
        writeFile(folder.file(data_files::kDictionary), *dictionary);
    }
    if (wordList != nullptr) {
        writeFile(folder.file(data_files::kWordList), *wordList);
    }
    LineList settings(readFile(folder.file(data_files::kSettings)));
    const auto& portLine = settings_schema::kLines[settings_schema::kPort];
    // The count is checked before the Put, so the port is never written past the last line; the
    // line keeps its schema key and gets the port number after it.
    if (settings.Count() <= settings_schema::kPort) {
        throw std::runtime_error("the shipped settings have no Port line");
    }
    settings.Put(settings_schema::kPort, std::string(portLine.key) + std::to_string(port));
    writeFile(folder.file(data_files::kSettings), settings.Text());

    // On the disk before the bot starts: else the first save of the scores waits in fsync
    // for the megabytes just written, and the first guess looks slow for no fault of the bot.
    const int handle = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    ::syncfs(handle);
    ::close(handle);
    std::uintmax_t total = 0;
    // Sums the sizes of the entries directly in the folder, after the settings are rewritten, so
    // the total includes the new Port line.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        total += entry.file_size();
    }
    return total;
}

Child::Child(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& folder, const std::string& logName) {
    // Absolute, as the child changes folder before it starts the program.
    std::vector<std::string> words{fs::absolute(program).string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::string log = folder + "/" + logName;
    // In the child, argv points into the child's own copy of words, which stays alive until execv
    // replaces the process.
    m_pid = ::fork();
    if (m_pid == 0) {
        std::vector<char*> argv;
        for (std::string& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit code 127 when the folder cannot be entered or the log cannot be opened, the same
        // code as a failed execv.
        if (::chdir(folder.c_str()) != 0 || out < 0) {
            ::_exit(127);
        }
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Only the parent reaches this point; fork returns a negative value when no child was made.
    if (m_pid < 0) {
        throw std::runtime_error("cannot start " + program);
    }
}

Child::~Child() {
    // A pid of -1 marks a child already stopped or forgotten, so it is not signalled a second
    // time.
    if (m_pid > 0) {
        stop();
    }
}

long Child::stop() {
    ::kill(m_pid, SIGTERM);
    rusage usage{};
    int status = 0;
    // SIGTERM first, then a poll every 5 ms for up to 20 s; after that comes SIGKILL and a
    // blocking wait, so the child is always reaped.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // wait4 returns 0 while the child still runs; a reap or an error ends the loop, and rusage
    // then carries the child's figures.
    while (::wait4(m_pid, &status, WNOHANG, &usage) == 0) {
        if (Clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::wait4(m_pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Cleared so that the destructor does not stop the child again.
    m_pid = -1;
    return usage.ru_maxrss;
}

// One 64 KiB buffer, allocated once and reused by every receive.
Peer::Peer() : m_buffer(65536, '\0') {
    m_fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // Port 0 lets the kernel pick a free local port.
    const sockaddr_in local = loopback(0);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        throw std::runtime_error("cannot open a loopback socket");
    }
}

Peer::~Peer() {
    ::close(m_fd);
}

void Peer::send(std::uint16_t port, std::string_view bytes) const {
    const sockaddr_in to = loopback(port);
    ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
}

std::optional<std::string> Peer::receive(std::chrono::microseconds wait) const {
    pollfd ready{m_fd, POLLIN, 0};
    // The wait is split into seconds and nanoseconds: 20 ms is 20000 µs, which gives {0,
    // 20000000}.
    timespec limit{static_cast<time_t>(wait.count() / 1000000),
                   static_cast<long>(wait.count() % 1000000) * 1000};
    // 1 means the single socket is readable; a timeout (0) and an error (-1) both give nullopt.
    if (::ppoll(&ready, 1, &limit, nullptr) != 1) {
        return std::nullopt;
    }
    const ssize_t n = ::recv(m_fd, m_buffer.data(), m_buffer.size(), 0);
    if (n < 0) {
        return std::nullopt;
    }
    // Only the n bytes received are copied out of the shared buffer.
    return m_buffer.substr(0, static_cast<std::size_t>(n));
}

std::string channelMessage(std::string_view nick, std::string_view text) {
    return channelMessagePacket(
        {std::string(nick), "127.0.0.1", win1251("слова"), std::string(text)});
}

// Taken by value, so nth_element reorders a copy. For an even count it picks the upper middle:
// with 4 values, index 2. An empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace bench
