/*
 * Pins the wire format: integers are four bytes, little endian, two's complement; a typed packet
 * is a type followed by length-prefixed fields, and readTypedPacket undoes it only when the
 * lengths cover the bytes exactly. The chat host's type-5 message carries nick, address, channel
 * and text the same way; scanChatMessage reads such a datagram by zero bytes within fixed windows,
 * while extractChatMessage trusts the lengths when they describe the whole datagram and otherwise
 * gives the scan's result.
 */
#include "link/packet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "data/intconv.h"

namespace {

// Each value becomes one char, so values 0 to 255 give exactly those bytes, 0xFF included.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) {
        out += static_cast<char>(v);
    }
    return out;
}

// n distinct-looking bytes without a zero among them.
std::string filler(std::size_t n, int first = 0) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // Bytes run from 0xC0 to 0xFF and wrap every 64, so none is zero; filler(3, 7) gives C7 C8
        // C9.
        out += static_cast<char>(0xC0 + (first + static_cast<int>(i)) % 64);
    }
    return out;
}

const std::string kPetya = "\xCF\xE5\xF2\xFF";      // "Петя"
const std::string kSlova = "\xF1\xEB\xEE\xE2\xE0";  // "слова"
const std::string kKot = "\xEA\xEE\xF2";            // "кот"
// Fields in the order nick, address, channel, text.
const ChatMessage kExample{kPetya, "10.0.0.7", kSlova, kKot};

TEST(PackInt, LittleEndianTwosComplement) {
    struct Row {
        std::int32_t n;
        std::string wire;
    };
    // 300 is 0x012C, written low byte first as 2C 01 00 00; the lowest 32-bit value sets only the
    // top bit of the last byte.
    const Row rows[] = {
        {0, bytes({0, 0, 0, 0})},
        {5, bytes({5, 0, 0, 0})},
        {300, bytes({0x2C, 0x01, 0, 0})},
        {0x12345678, bytes({0x78, 0x56, 0x34, 0x12})},
        {-1, bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {std::numeric_limits<std::int32_t>::min(), bytes({0, 0, 0, 0x80})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        EXPECT_EQ(PackInt(row.n), row.wire);
        EXPECT_EQ(UnpackInt(row.wire), row.n);
    }
}

TEST(UnpackInt, ReadsUpToFourBytesFirstByteLeastSignificant) {
    struct Row {
        const char* name;
        std::string wire;
        std::int32_t want;
    };
    // Fewer than four bytes are read as an unsigned value, so FF FF is 65535 while four FF bytes
    // are -1; bytes after the fourth are ignored.
    const Row rows[] = {
        {"05 00", bytes({5, 0}), 5},
        {"FF FF", bytes({0xFF, 0xFF}), 65535},
        {"05 00 00 00", bytes({5, 0, 0, 0}), 5},
        {"FF FF FF FF", bytes({0xFF, 0xFF, 0xFF, 0xFF}), -1},
        {"one byte", bytes({0x80}), 128},
        {"three bytes", bytes({0xFF, 0xFF, 0xFF}), 16777215},
        {"only the first four bytes count", bytes({5, 0, 0, 0, 0xAA, 0xBB}), 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UnpackInt(row.wire), row.want);
    }
}

TEST(UnpackInt, EmptyInputFailsAsTheConversionOfDollar) {
    // Empty input throws ConversionError, whose exact message the test pins.
    try {
        const std::int32_t got = UnpackInt("");
        ADD_FAILURE() << "unpacked to " << got;
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'$' is not a valid integer value");
    }
}

TEST(Builders, SayAndTopicPacketsAreTypeLengthAndBytes) {
    // Type 50 (0x32), then each field as its length and bytes: 4 + 4 + 5 + 4 + 3 = 20 bytes.
    const std::string say =
        bytes({0x32, 0, 0, 0, 5, 0, 0, 0}) + kSlova + bytes({3, 0, 0, 0}) + kKot;
    ASSERT_EQ(say.size(), 20u);
    EXPECT_EQ(ChannelPacket(kSlova, kKot), say);
    // TypedPacket differs only in taking the type, here 61 (0x3D); with empty fields it is the
    // type and two zero lengths, 12 bytes.
    EXPECT_EQ(TypedPacket(kSlova, kKot, 61), bytes({0x3D, 0, 0, 0}) + say.substr(4));
    EXPECT_EQ(TypedPacket("", "", 61), bytes({0x3D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::string longText(300, 't');
    EXPECT_EQ(ChannelPacket("c", longText),
              bytes({0x32, 0, 0, 0, 1, 0, 0, 0}) + "c" + bytes({0x2C, 0x01, 0, 0}) + longText);
}

TEST(Builders, ReadTypedPacketIsTheInverseAndRefusesWhatItsLengthsDoNotDescribe) {
    EXPECT_EQ(readTypedPacket(TypedPacket(kSlova, kKot, 61)),
              (TypedMessage{61, std::string(kSlova), std::string(kKot)}));
    EXPECT_EQ(readTypedPacket(ChannelPacket("", "")), (TypedMessage{50, "", ""}));
    const std::string good = ChannelPacket(kSlova, kKot);
    // Refused: too short for the first field, one byte extra, one byte missing, a negative length,
    // and a length of 100 with nothing behind it.
    for (const std::string& bad :
         {good.substr(0, 11), good + "x", good.substr(0, good.size() - 1),
          PackInt(50) + PackInt(-1) + PackInt(0), PackInt(50) + PackInt(100) + PackInt(0)}) {
        SCOPED_TRACE(bad.size());
        EXPECT_EQ(readTypedPacket(bad), std::nullopt);
    }
}

TEST(Builders, ChannelMessagePacketHasTheChatHostsLayout) {
    // Type 5, then nick (4 bytes), address (8), channel (5) and text (3), each after its length:
    // 40 bytes in all.
    const std::string want = bytes({5, 0, 0, 0, 4, 0, 0, 0}) + kPetya + bytes({8, 0, 0, 0}) +
                             "10.0.0.7" + bytes({5, 0, 0, 0}) + kSlova + bytes({3, 0, 0, 0}) + kKot;
    EXPECT_EQ(channelMessagePacket(kExample), want);
}

TEST(Printer, ShowsEveryByteReadably) {
    const ChatMessage m{kPetya, "a\"b", "", std::string(1, '\0')};
    // The nick's bytes are shown as readable text, while the quote and the zero byte appear as
    // \x22 and \x00 escapes.
    EXPECT_EQ(::testing::PrintToString(m),
              "{Nick=\"Петя\" Address=\"a\\x22b\" Channel=\"\" Text=\"\\x00\"}");
}

// One datagram with what each of the two readers should make of it.
struct ExtractionRow {
    std::string name;
    std::string datagram;
    ChatMessage scan;     // what the zero-byte scan alone gives
    ChatMessage extract;  // what the extraction gives
};

std::string withField(std::string datagram, std::size_t offset, std::int32_t value) {
    // Overwrites the four bytes at offset with another integer; in the example packet offset 4 is
    // the nick length and offset 33 the text length, after 4 + 4 + 4 + 4 + 8 + 4 + 5 bytes.
    datagram.replace(offset, 4, PackInt(value));
    return datagram;
}

std::vector<ExtractionRow> extractionRows() {
    std::vector<ExtractionRow> rows;
    // Well formed: the lengths describe the datagram, so the extraction gives what was sent;
    // the scan gives what the chat host's fixed windows make of it.
    const auto sent = [&rows](std::string name, const ChatMessage& m, const ChatMessage& scan) {
        // A row built from a message: the extraction must give the message back, the scan must
        // give the stated result.
        rows.push_back({std::move(name), channelMessagePacket(m), scan, m});
    };
    sent("Petya example", kExample, kExample);
    sent("empty nick", {"", "10.0.0.7", kSlova, kKot}, {"", "10.0.0.7", kSlova, kKot});
    {
        const ChatMessage widest{filler(28), "1234567890123456", filler(29, 7), filler(255, 3)};
        // Nick 28, address 16, channel 29 and text 255 bytes are all read whole by the scan.
        sent("widest fields the scan reads whole", widest, widest);
    }
    {
        const std::string text = filler(300);
        // The text length 300 has the nonzero low byte 0x2C, which the scan takes as part of the
        // channel.
        sent("300-byte text", {kPetya, "10.0.0.7", kSlova, text},
             {kPetya, "10.0.0.7", kSlova + "\x2C", text.substr(1)});
    }
    sent("empty text", {kPetya, "10.0.0.7", kSlova, ""},
         {kPetya, "10.0.0.7", kSlova.substr(0, 4), std::string(1, '\0')});
    // Channels of 30 and 45 bytes, past the 29 the scan reads whole, leave the scanned channel
    // empty and the rest in the text.
    for (const std::size_t length : {30u, 45u}) {
        const std::string channel = filler(length);
        sent(std::to_string(length) + "-byte channel", {kPetya, "10.0.0.7", channel, kKot},
             {kPetya, "10.0.0.7", "", channel.substr(4) + PackInt(3) + kKot});
    }
    // Nicks of 29 bytes or more, past the 28 the scan reads whole, leave the scanned nick and
    // address empty.
    for (const std::size_t length : {29u, 34u}) {
        const std::string nick = filler(length);
        sent(std::to_string(length) + "-byte nick", {nick, "10.0.0.7", kSlova, kKot},
             {"", "", nick.substr(5), "0.0.7" + PackInt(5) + kSlova + PackInt(3) + kKot});
    }
    for (const std::size_t length : {35u, 40u}) {
        const ChatMessage m{filler(length), "10.0.0.7", kSlova, kKot};
        sent(std::to_string(length) + "-byte nick", m,
             {"", "", "", channelMessagePacket(m).substr(20)});
    }
    sent("all fields empty", {}, {});
    sent("zero byte inside the nick", {std::string("a\0b", 3), "1.2.3.4", "ch", "t"},
         {"", "", ".2.3.4", bytes({'c', 'h', 1, 0, 0, 0, 't'})});

    // Malformed: the lengths do not describe the datagram, so the extraction is the scan.
    const auto scanned = [&rows](std::string name, std::string datagram, const ChatMessage& scan) {
        // For malformed datagrams the extraction must equal the scan.
        rows.push_back({std::move(name), std::move(datagram), scan, scan});
    };
    const std::string example = channelMessagePacket(kExample);
    scanned("trailing bytes", example + "XY", {kPetya, "10.0.0.7", kSlova, kKot + "XY"});
    scanned("cut short", example.substr(0, example.size() - 1),
            {kPetya, "10.0.0.7", kSlova, kKot.substr(0, 2)});
    // Even a nick length one too large leaves the lengths not describing the datagram, and the
    // scan still gives the example.
    scanned("nick length far too long", withField(example, 4, 0x7FFFFFFF), kExample);
    scanned("nick length one too long", withField(example, 4, 5), kExample);
    // A text length of -1 written over offset 33.
    scanned("negative text length", withField(example, 33, -1),
            {kPetya, "10.0.0.7", "", bytes({0xE0, 0xFF, 0xFF, 0xFF, 0xFF}) + kKot});
    {
        const std::string text = filler(300);
        const std::string datagram = channelMessagePacket({kPetya, "10.0.0.7", kSlova, text});
        scanned("300-byte text with a length one too long", withField(datagram, 33, 301),
                {kPetya, "10.0.0.7", kSlova + "\x2D", text.substr(1)});
    }
    // Datagrams of four bytes or fewer give all fields empty.
    scanned("type field alone", PackInt(5), {});
    scanned("shorter than the type field", bytes({5}), {});
    scanned("empty", "", {});
    return rows;
}

TEST(TypeFiveExtraction, ScanAndLengthsAgreeWithTheLayout) {
    // Each row checks both readers separately, so a row can fail on the scan or the extraction
    // alone.
    for (const auto& row : extractionRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scanChatMessage(row.datagram), row.scan);
        EXPECT_EQ(extractChatMessage(row.datagram), row.extract);
    }
}

}  // namespace
