/*
 * Builds and reads the chat host's datagrams: integers as four little-endian bytes, strings after
 * their length. TypedPacket's type/channel/text layout is read back by readTypedPacket only when
 * both lengths fit exactly. The type-5 layout from channelMessagePacket is read by
 * extractChatMessage, which tries the length fields through byLengths and otherwise falls back to
 * scanChatMessage, which finds each string's end by the zero byte inside the next length. The
 * stream operator prints a ChatMessage with unprintable bytes escaped.
 */
#include "link/packet.h"

#include <array>
#include <optional>

#include "data/encoding.h"
#include "data/intconv.h"

namespace {

// UTF-8 for the reader, with every byte that would not show (or would end the quotes)
// written as \xNN.
std::string printable(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // toUtf8 turns 0x98 into the replacement character, so it is escaped along with control
        // bytes and DEL; quote and backslash are escaped so each field stays one quoted string.
        if (b < 0x20 || b == 0x7F || b == 0x98 || c == '"' || c == '\\') {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += encoding::toUtf8(std::string_view(&c, 1));
        }
    }
    return out;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const ChatMessage& m) {
    return os << "{Nick=\"" << printable(m.Nick) << "\" Address=\"" << printable(m.Address)
              << "\" Channel=\"" << printable(m.Channel) << "\" Text=\"" << printable(m.Text)
              << "\"}";
}

std::string PackInt(std::int32_t n) {
    const auto u = static_cast<std::uint32_t>(n);
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    }
    return out;
}

std::int32_t UnpackInt(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "$";
    const std::size_t n = bytes.size() < 4 ? bytes.size() : 4;
    // Walking from the last byte puts the most significant first in the hex text: 01 02 00 00
    // gives "$00000201", 513, and four 0xFF give "$FFFFFFFF", which wraps to -1.
    for (std::size_t i = n; i-- > 0;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        text += kHex[b >> 4];
        text += kHex[b & 0xF];
    }
    return strToInt(text);
}

std::string TypedPacket(std::string_view channel, std::string_view text, std::int32_t type) {
    std::string out = PackInt(type);
    out += PackInt(static_cast<std::int32_t>(channel.size()));
    out += channel;
    out += PackInt(static_cast<std::int32_t>(text.size()));
    out += text;
    return out;
}

std::string ChannelPacket(std::string_view channel, std::string_view text) {
    return TypedPacket(channel, text, kSayType);
}

std::optional<TypedMessage> readTypedPacket(std::string_view d) {
    if (d.size() < 12) {
        return std::nullopt;
    }
    const std::int32_t n = UnpackInt(d.substr(4, 4));
    // The channel length is bounded by what follows the three integers before it becomes an
    // offset, so the read at 8 + n stays inside the datagram.
    if (n < 0 || static_cast<std::size_t>(n) > d.size() - 12) {
        return std::nullopt;
    }
    const auto channelLength = static_cast<std::size_t>(n);
    const std::int32_t m = UnpackInt(d.substr(8 + channelLength, 4));
    // Channel "#a" and text "hi" make 16 bytes: n is 2 and m must be 16 - 12 - 2 = 2, so any extra
    // or missing byte is refused.
    if (m < 0 || static_cast<std::size_t>(m) != d.size() - 12 - channelLength) {
        return std::nullopt;
    }
    return TypedMessage{UnpackInt(d.substr(0, 4)), std::string(d.substr(8, channelLength)),
                        std::string(d.substr(12 + channelLength))};
}

std::string channelMessagePacket(const ChatMessage& m) {
    std::string out = PackInt(kChannelMessageType);
    for (const std::string* field : {&m.Nick, &m.Address, &m.Channel, &m.Text}) {
        out += PackInt(static_cast<std::int32_t>(field->size()));
        out += *field;
    }
    return out;
}

namespace {

// A take or window that runs past the end is cut there; one starting past it is empty.
std::string_view take(std::string_view d, std::int64_t from, std::int64_t count) {
    if (count <= 0 || from < 0 || from >= static_cast<std::int64_t>(d.size())) {
        return {};
    }
    return d.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
}

// Position of the first zero byte counting from 1, 0 when the window holds none.
std::int64_t zeroPosition(std::string_view d, std::int64_t from, std::int64_t width) {
    const auto window = take(d, from, width);
    const auto at = window.find('\0');
    return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

std::optional<ChatMessage> byLengths(std::string_view d) {
    ChatMessage m;
    std::array<std::string*, 4> fields{&m.Nick, &m.Address, &m.Channel, &m.Text};
    std::size_t at = 4;
    for (std::string* field : fields) {
        // at never passes the size, so this cannot wrap; for at = 4 it relies on the caller's
        // four-byte check.
        if (d.size() - at < 4) {
            return std::nullopt;
        }
        const std::int64_t length = UnpackInt(d.substr(at, 4));
        at += 4;
        if (length < 0 || static_cast<std::uint64_t>(length) > d.size() - at) {
            return std::nullopt;
        }
        *field = std::string(d.substr(at, static_cast<std::size_t>(length)));
        at += static_cast<std::size_t>(length);
    }
    if (at != d.size()) {
        return std::nullopt;
    }
    return m;
}

}  // namespace

ChatMessage scanChatMessage(std::string_view d) {
    ChatMessage m;
    // For nick "Bob", bytes 8..10 hold it and 11..14 the address length 9, 0, 0, 0; the first zero
    // is at 12, window position 5, so the nick takes p - 2 = 3 bytes and s = 8 + 3 + 4 = 15 is
    // where the address starts.
    const std::int64_t p = zeroPosition(d, 8, 30);
    m.Nick = take(d, 8, p - 2);
    const std::int64_t s = p + 10;
    // Starting one byte in passes over the low byte of the channel length even for an empty
    // address: address length 9 puts the zero at s + 10, so q is 10, the address takes 9 bytes and
    // t = s + 9 + 4.
    const std::int64_t q = zeroPosition(d, s + 1, 17);
    m.Address = take(d, s, q - 1);
    const std::int64_t t = s + q + 3;
    const std::int64_t r = zeroPosition(d, t + 1, 30);
    m.Channel = take(d, t, r - 1);
    // Twenty bytes are the type and the four lengths; what is left is the text, taken from the
    // end.
    const std::int64_t length =
        static_cast<std::int64_t>(d.size()) - 20 -
        static_cast<std::int64_t>(m.Nick.size() + m.Address.size() + m.Channel.size());
    if (length > 0) {
        const auto n = static_cast<std::int64_t>(d.size());
        m.Text = d.substr(static_cast<std::size_t>(length < n ? n - length : 0));
    }
    return m;
}

ChatMessage extractChatMessage(std::string_view d) {
    // byLengths starts at offset 4, so a datagram under four bytes goes straight to the scan,
    // which yields empty fields for it.
    if (d.size() >= 4) {
        if (auto m = byLengths(d)) {
            return *std::move(m);
        }
    }
    return scanChatMessage(d);
}
