#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The values the bridges' command lines take, checked the same way in each.
namespace cli {

/// A decimal whole number from 0 to max, nothing else in the text.
bool parseNumber(const std::string& text, unsigned long long max, unsigned long long& out);

/// Decimal seconds with up to three decimals ("0.25"), as milliseconds.
bool parseSeconds(const std::string& text, std::chrono::milliseconds& out);

/// "HOST:PORT" with a port from 1 to 65535; an IPv6 address in brackets loses them.
bool splitHostPort(const std::string& text, std::string& host, std::uint16_t& port);

}  // namespace cli
