/*
 * Holds the bot's posts in three queues that are read in a fixed order: messages put back after a
 * failed delivery, then the ahead lane (word announcements, topics and the burst that came with a
 * word), then every other post. push sorts each post into a lane and uses the gap between pushes
 * to track how many of the newest rest posts came in one burst. enforceBound trims the total after
 * every push, putBack and setAway. take sends the put-back lane first, then builds messages
 * through front() and popFront(), which read the ahead lane before the rest lane.
 */
#include "tools/hostcore/delivery.h"

#include <algorithm>
#include <utility>

#include "tools/hostcore/host_text.h"

namespace hostcore {

Delivery::Delivery(DeliveryLimits limits) : m_limits(limits) {}

void Delivery::push(PostKind kind, std::string text, bool word, Millis now) {
    // The first push has no m_lastPush, so it always starts a burst. With burstGap 20 ms, pushes
    // at 100 and 115 share a burst, and a push at 140 starts a new one.
    const bool sameBurst = m_lastPush && now - *m_lastPush <= m_limits.burstGap;
    m_lastPush = now;
    if (!sameBurst) {
        m_burstTail = 0;
    }
    // Only a Say post can be a word; a topic never is.
    Post post{kind, std::move(text), word && kind == PostKind::Say};
    if (kind == PostKind::Topic) {
        // At most one topic waits in m_ahead, because a new topic removes the old one and goes to
        // the back.
        std::erase_if(m_ahead, [](const Post& p) { return p.kind == PostKind::Topic; });
        m_ahead.push_back(std::move(post));
        // Rest posts pushed before the topic no longer count toward the burst of a later word.
        m_burstTail = 0;
    } else if (post.word) {
        // Before a waiting topic: when words come faster than lines, the topic waits, and a
        // newer one takes its place instead of costing a line of its own.
        auto at = m_ahead.end();
        if (!m_ahead.empty() && m_ahead.back().kind == PostKind::Topic) {
            --at;
        }
        // Example: m_rest holds five posts and the last three came in this burst. The three move
        // into m_ahead in their order, before any waiting topic, and the word follows them.
        const std::size_t tail = std::min(m_burstTail, m_rest.size());
        const auto from = m_rest.end() - static_cast<std::ptrdiff_t>(tail);
        at = m_ahead.insert(at, std::make_move_iterator(from),
                            std::make_move_iterator(m_rest.end()));
        m_rest.erase(from, m_rest.end());
        // insert returns the first moved post, so adding tail places the word right after the
        // moved burst and before a waiting topic.
        m_ahead.insert(at + static_cast<std::ptrdiff_t>(tail), std::move(post));
        m_burstTail = 0;
    } else {
        m_rest.push_back(std::move(post));
        // Counts the rest posts of the current burst that a word pushed next would carry ahead.
        ++m_burstTail;
    }
    enforceBound();
}

void Delivery::setAway(bool away) {
    m_away = away;
    enforceBound();
}

void Delivery::putBack(Message message) {
    // A put-back topic is dropped when any topic already waits, in either lane.
    if (message.kind == PostKind::Topic &&
        (std::any_of(m_ahead.begin(), m_ahead.end(),
                     [](const Post& p) { return p.kind == PostKind::Topic; }) ||
         std::any_of(m_again.begin(), m_again.end(),
                     [](const Message& m) { return m.kind == PostKind::Topic; }))) {
        return;
    }
    // Goes to the front, so the message put back most recently is taken first.
    m_again.push_front(std::move(message));
    enforceBound();
}

void Delivery::enforceBound() {
    // The away bound applies as soon as m_away is set, through setAway.
    const std::size_t limit = m_away ? m_limits.away : m_limits.present;
    while (size() > limit) {
        // What was put back went out before anything that waits: the oldest answers.
        const auto again = std::find_if(m_again.begin(), m_again.end(),
                                        [](const Message& m) { return m.kind == PostKind::Say; });
        if (again != m_again.end()) {
            m_again.erase(again);
        } else if (!m_rest.empty()) {
            m_rest.pop_front();
            // Keeps m_burstTail within m_rest, so the next word never reaches past its front.
            m_burstTail = std::min(m_burstTail, m_rest.size());
        } else if (!m_ahead.empty()) {
            m_ahead.pop_front();
        } else {
            m_again.pop_front();
        }
        // Each removed post or message adds one to what takeDropped reports.
        ++m_dropped;
    }
}

// Callers reach this only when empty() is false; the ahead lane is used up before the rest lane.
void Delivery::popFront() {
    if (!m_ahead.empty()) {
        m_ahead.pop_front();
    } else {
        m_rest.pop_front();
        m_burstTail = std::min(m_burstTail, m_rest.size());
    }
}

std::optional<Message> Delivery::take(const MessageFormat& format) {
    // Put-back messages go out unchanged: they are never merged or cut again.
    if (!m_again.empty()) {
        Message m = std::move(m_again.front());
        m_again.pop_front();
        return m;
    }
    while (!empty()) {
        if (front().kind == PostKind::Say) {
            if (auto m = takeSay(format.room(PostKind::Say))) {
                return m;
            }
            // The head Say could not be sent and was dropped, so the loop tries the next post.
            continue;
        }
        const MessageRoom room = format.room(PostKind::Topic);
        // A topic is cut at a character boundary to the room's bytes and is never joined with
        // another post.
        std::string text(cutUtf8(front().text, room.bytes));
        popFront();
        if (!text.empty()) {
            return Message{PostKind::Topic, std::move(text), 1};
        }
        ++m_unsendable;  // an empty topic would clear the channel's
    }
    return std::nullopt;
}

std::optional<Message> Delivery::takeSay(const MessageRoom& room) {
    Post& head = front();
    // When the post is too long, one piece goes out alone and the remainder stays as the head,
    // ready for the next take.
    if (head.text.size() > room.bytes) {
        std::string_view rest = head.text;
        std::string piece = takePiece(rest, room.bytes);
        if (piece.empty()) {
            popFront();
            ++m_unsendable;
            return std::nullopt;
        }
        if (rest.empty()) {
            popFront();
        } else {
            head.text = std::string(rest);
        }
        return Message{PostKind::Say, std::move(piece), 1};
    }
    Message m{PostKind::Say, std::move(head.text), 1};
    bool word = head.word;
    popFront();
    // The posts that go ahead (words and their bursts) join freely; once a word is in the
    // message, older answers wait for the next one.
    while (!empty() && m.posts < room.posts && (!word || !m_ahead.empty())) {
        Post& next = front();
        if (next.kind != PostKind::Say ||
            m.text.size() + room.separator.size() + next.text.size() > room.bytes) {
            break;
        }
        m.text += room.separator;
        m.text += next.text;
        ++m.posts;
        word = word || next.word;
        popFront();
    }
    return m;
}

}  // namespace hostcore
