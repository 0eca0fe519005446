// Any text through the integer conversion: a number or the one failure, and a number's
// decimal text converts back to it.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/intconv.h"

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Plain decimal as intToStr writes it: "0", or an optional "-" and digits without a lead 0.
bool isCanonicalDecimal(std::string_view s) {
    if (s == "0") {
        return true;
    }
    if (!s.empty() && s.front() == '-') {
        s.remove_prefix(1);
    }
    return !s.empty() && s.front() >= '1' && s.front() <= '9' &&
           s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether a canonical decimal text holds a 32-bit value.
bool inRange(std::string_view s) {
    const std::size_t digits = s.size() - (s.front() == '-' ? 1 : 0);
    if (digits > 10) {
        return false;
    }
    const long long v = std::strtoll(std::string(s).c_str(), nullptr, 10);
    return v >= INT32_MIN && v <= INT32_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool canonical = isCanonicalDecimal(text);
    try {
        const std::int32_t value = strToInt(text);
        require(strToInt(intToStr(value)) == value);
        require(!canonical || (inRange(text) && intToStr(value) == text));
    } catch (const ConversionError& e) {
        // The message names the text; what() ends at a zero byte the text may hold.
        const std::string message = "'" + std::string(text) + "' is not a valid integer value";
        require(e.what() == message.substr(0, message.find('\0')));
        require(!canonical || !inRange(text));
    }
    const std::int32_t a =
        size >= 4 ? static_cast<std::int32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                              static_cast<std::uint32_t>(data[3]) << 24)
                  : 0;
    const std::int64_t sum = std::int64_t{a} + std::int64_t{a / 3};
    const std::int32_t saturated = saturatingAdd(a, a / 3);
    require(sum == saturated || (sum > INT32_MAX && saturated == INT32_MAX) ||
            (sum < INT32_MIN && saturated == INT32_MIN));
    return 0;
}
