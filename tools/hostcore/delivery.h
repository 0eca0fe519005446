#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tools/hostcore/pacing.h"

// The bot's posts on their way to a network that carries fewer messages than the bot posts.
//
// How a network plugs in: it implements MessageFormat (how a post reads there, and what one
// message may carry: IRC joins posts into one line within 512 bytes with the server's prefix
// for the bridge; XMPP joins up to 10 lines or 4 KB into one message) and NetworkLink
// (outbox.h: writing a message or a protocol line), and drives a ChatHost (chat_host.h) with
// its connection's state, the clock and the bot's datagrams. The order, the bounds, the
// merging and the pacing are the core's and are the same on every network.
namespace hostcore {

enum class PostKind { Say, Topic };

/// What one message of a network may carry.
struct MessageRoom {
    std::size_t bytes = 0;  // of text
    std::size_t posts = 1;  // joined into one message
    std::string separator;  // between two joined posts
};

/// How a network shows the bot's posts and how much one of its messages holds.
class MessageFormat {
public:
    virtual ~MessageFormat() = default;
    /// A post (UTF-8, the bot's markup in it) as the network shows it.
    virtual std::string show(std::string_view utf8, PostKind kind) const = 0;
    /// What one message of the kind may carry now (an IRC server may show a new prefix).
    virtual MessageRoom room(PostKind kind) const = 0;
};

/// One message for the network: a line or a topic, with the posts joined into it.
struct Message {
    PostKind kind = PostKind::Say;
    std::string text;
    std::size_t posts = 1;

    bool operator==(const Message&) const = default;
};

struct DeliveryLimits {
    std::size_t present = 2000;  // posts that wait while the network carries them
    std::size_t away = 50;       // posts held while it is away
    Millis burstGap{20};         // posts closer than this came from one answer of the bot
};

/// The posts waiting, in the order they go out. A word announcement and a topic go ahead of
/// what was posted before them, and the posts of the bot's burst just before a word (the start
/// or the skip line) move with it, so that a new word reaches the players first; everything
/// else keeps its order. A newer topic replaces a waiting one. Past the bound the oldest posts
/// that are neither words nor topics are dropped first.
class Delivery {
public:
    explicit Delivery(DeliveryLimits limits = {});

    /// A post as the network shows it; word: it announces a word.
    void push(PostKind kind, std::string text, bool word, Millis now);
    /// Away, the smaller bound holds, at once.
    void setAway(bool away);
    /// A message the network did not deliver (bounced, or lost with its connection) goes out
    /// again before anything else, as it was; a topic only when no newer one waits.
    void putBack(Message message);

    bool empty() const { return m_again.empty() && m_ahead.empty() && m_rest.empty(); }
    std::size_t size() const { return m_again.size() + m_ahead.size() + m_rest.size(); }

    /// The next message: the front post and, after it, as many as fit the room in order. Older
    /// answers never follow a word in its message, so they never read as if they were about
    /// it; a topic goes alone; a post longer than the room goes in pieces. nullopt when nothing
    /// waits.
    std::optional<Message> take(const MessageFormat& format);

    /// Posts dropped for the bound, and posts no message had room for, since last asked.
    std::size_t takeDropped() { return std::exchange(m_dropped, 0); }
    std::size_t takeUnsendable() { return std::exchange(m_unsendable, 0); }

private:
    struct Post {
        PostKind kind = PostKind::Say;
        std::string text;
        bool word = false;
    };

    Post& front() { return m_ahead.empty() ? m_rest.front() : m_ahead.front(); }
    void popFront();
    void enforceBound();
    std::optional<Message> takeSay(const MessageRoom& room);

    DeliveryLimits m_limits;
    bool m_away = false;
    std::deque<Message> m_again;  // put back, ahead of everything
    std::deque<Post> m_ahead;     // words, topics and the posts that came with a word
    std::deque<Post> m_rest;
    std::size_t m_burstTail = 0;  // posts at the end of m_rest that came in the latest burst
    std::optional<Millis> m_lastPush;
    std::size_t m_dropped = 0;
    std::size_t m_unsendable = 0;
};

}  // namespace hostcore
