// Any bytes from a server: the splitter cuts them into lines however they arrive, the parser
// takes every line, and what the builder makes of a message parses back to it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "irc_checks.h"
#include "tools/ircbridge/irc_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The same bytes fed whole and in pieces give the same lines.
    irc::LineSplitter whole;
    const std::vector<std::string> lines = whole.feed(bytes);
    irc::LineSplitter pieces;
    std::vector<std::string> again;
    const std::size_t step = size == 0 ? 1 : 1 + data[0] % 7;
    for (std::size_t at = 0; at < size; at += step) {
        for (auto& l : pieces.feed(bytes.substr(at, step))) {
            again.push_back(std::move(l));
        }
    }
    require(again == lines);
    require(whole.pending() == pieces.pending());

    for (const std::string& line : lines) {
        require(line.find_first_of("\r\n") == std::string::npos);
        const auto m = irc::parse(line);
        if (!m) {
            continue;
        }
        require(!m->command.empty());
        const irc::Source from = irc::splitPrefix(m->prefix);
        require(from.nick.size() + from.user.size() + from.host.size() <= m->prefix.size());
        require(irc::sameName(m->command, m->command));
        // Built back, the line has no line end inside and parses to the same message when its
        // parameters are ones a line can carry.
        const std::string built = irc::build(m->command, m->params);
        require(built.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
        bool plain = line.find('\0') == std::string::npos;
        for (std::size_t i = 0; i + 1 < m->params.size(); ++i) {
            plain = plain && !m->params[i].empty() && m->params[i].front() != ':' &&
                    m->params[i].find(' ') == std::string::npos;
        }
        if (plain) {
            const auto back = irc::parse(built);
            require(back && back->command == m->command && back->params == m->params);
        }
        (void)irc::redacted(line);
    }
    return 0;
}
