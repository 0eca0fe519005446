/*
 * Checks command-line values as text and returns false without a message, so the caller words the
 * error. parseNumber does the whole-number check that parseSeconds and splitHostPort build on.
 */
#include "tools/cli/values.h"

#include <charconv>

namespace cli {

bool parseNumber(const std::string& v, unsigned long long max, unsigned long long& out) {
    const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // from_chars takes no sign or space for an unsigned type, so "-1" and " 5" fail. Requiring ptr
    // at the end rejects "5x", and a value too big for unsigned long long comes back as an error
    // code.
    return !v.empty() && ec == std::errc{} && ptr == v.data() + v.size() && out <= max;
}

bool parseSeconds(const std::string& v, std::chrono::milliseconds& out) {
    const auto dot = v.find('.');
    unsigned long long whole = 0;
    unsigned long long frac = 0;
    const std::string w = v.substr(0, dot);
    // ".5" has an empty whole part and is read as 0. An empty text with no dot stays empty and
    // fails. The whole part is capped at 86,400,000 seconds.
    if (!parseNumber(w.empty() && dot != std::string::npos ? "0" : w, 86'400'000ULL, whole)) {
        return false;
    }
    if (dot != std::string::npos) {
        std::string f = v.substr(dot + 1);
        if (f.empty() || f.size() > 3 || !parseNumber(f, 999, frac)) {
            return false;
        }
        // Pads the fraction out to milliseconds: for "0.25", f is "25" and frac is 25; one pad
        // makes frac 250, so out is 250 ms.
        while (f.size() < 3) {
            f += '0';
            frac *= 10;
        }
    }
    out = std::chrono::milliseconds(static_cast<long long>(whole * 1000 + frac));
    return true;
}

bool splitHostPort(const std::string& v, std::string& host, std::uint16_t& port) {
    // The last colon splits, so "[::1]:80" gives host "::1" and port 80. An unbracketed IPv6
    // address splits at its own last colon.
    const auto colon = v.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    host = v.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    unsigned long long p = 0;
    if (host.empty() || !parseNumber(v.substr(colon + 1), 65535, p) || p == 0) {
        return false;
    }
    port = static_cast<std::uint16_t>(p);
    return true;
}

}  // namespace cli
