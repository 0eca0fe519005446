// The order in which the bot's posts reach a network, how they are merged, and what a bound
// drops.
#include <gtest/gtest.h>

#include "tools/hostcore/delivery.h"

namespace {

using namespace hostcore;
using namespace std::chrono_literals;

// Shows text unchanged and joins posts with " | ". A topic message holds one post; a say message
// holds up to posts, which by default sets no limit.
struct Format : MessageFormat {
    std::size_t bytes = 100;
    std::size_t posts = static_cast<std::size_t>(-1);
    std::string show(std::string_view utf8, PostKind) const override { return std::string(utf8); }
    MessageRoom room(PostKind kind) const override {
        return {bytes, kind == PostKind::Topic ? 1 : posts, " | "};
    }
};

// Records one call to Delivery::push, so a case can list its pushes in order.
struct Push {
    PostKind kind;
    std::string text;
    bool word;
    Millis at;
};

// An answer: a say post that announces no word.
Push say(std::string text, Millis at) {
    return {PostKind::Say, std::move(text), false, at};
}
// A word: a say post flagged so that it goes ahead of answers and ends its message.
Push word(std::string text, Millis at) {
    return {PostKind::Say, std::move(text), true, at};
}
Push topic(std::string text, Millis at) {
    return {PostKind::Topic, std::move(text), false, at};
}
// An expected say message, with the number of posts merged into it.
Message line(std::string text, std::size_t posts) {
    return {PostKind::Say, std::move(text), posts};
}
Message topicLine(std::string text) {
    return {PostKind::Topic, std::move(text), 1};
}

// Takes messages until take gives nothing, returning them in the order a network would receive
// them.
std::vector<Message> drain(Delivery& d, const Format& f) {
    std::vector<Message> out;
    while (auto m = d.take(f)) {
        out.push_back(*m);
    }
    return out;
}

TEST(Delivery, MergesAndOrders) {
    // bytes is each message's room. "aaaa | bbbb" is 11 bytes, and adding " | cccc" would make 18,
    // so cccc goes next. "один" is 8 bytes and "два три" is 13, so the split falls at the first
    // space. "Тема" is 8 bytes: the four Cyrillic letters of the topic that fit.
    struct Case {
        const char* name;
        std::vector<Push> pushes;
        std::size_t bytes;
        std::size_t posts;
        std::vector<Message> want;
    } cases[] = {
        {"answers waiting together go as one message",
         {say("a1", 0ms), say("a2", 1s), say("a3", 2s)},
         100,
         99,
         {line("a1 | a2 | a3", 3)}},
        {"the room bounds a message, the rest follows in order",
         {say("aaaa", 0ms), say("bbbb", 1s), say("cccc", 2s)},
         11,
         99,
         {line("aaaa | bbbb", 2), line("cccc", 1)}},
        {"a network's post limit bounds it too",
         {say("a", 0ms), say("b", 1s), say("c", 2s)},
         100,
         2,
         {line("a | b", 2), line("c", 1)}},
        {"a word goes ahead of the answers posted before it",
         {say("a1", 0ms), say("a2", 1s), word("W", 2s)},
         100,
         99,
         {line("W", 1), line("a1 | a2", 2)}},
        {"the start line of the word's burst moves with it, the topic follows",
         {say("a1", 0ms), say("start", 5s), word("W", 5s), topic("T", 5s)},
         100,
         99,
         {line("start | W", 2), topicLine("T"), line("a1", 1)}},
        {"an answer posted before the burst stays behind",
         {say("a1", 0ms), say("skip", 1s), word("W", 1010ms)},
         100,
         99,
         {line("skip | W", 2), line("a1", 1)}},
        {"a word ends its message: later answers are not about it",
         {word("W", 0ms), say("a1", 1s)},
         100,
         99,
         {line("W", 1), line("a1", 1)}},
        {"words waiting together share a line, in order, with their skip lines",
         {word("W1", 0ms), say("a1", 1s), say("skip", 2s), word("W2", 2s), topic("T2", 2s)},
         100,
         99,
         {line("W1 | skip | W2", 3), topicLine("T2"), line("a1", 1)}},
        {"a word posted while a topic waits goes before it, and the newer topic replaces it",
         {word("W1", 0ms), topic("T1", 0ms), say("skip", 2s), word("W2", 2s), topic("T2", 2s)},
         100,
         99,
         {line("W1 | skip | W2", 3), topicLine("T2")}},
        {"a newer topic replaces a waiting one",
         {topic("T1", 0ms), say("a1", 1s), topic("T2", 2s)},
         100,
         99,
         {topicLine("T2"), line("a1", 1)}},
        {"a topic is cut to its room between characters",
         {topic("Тема: кот", 0ms)},
         8,
         99,
         {topicLine("Тема")}},
        {"a post longer than the room goes in pieces at its spaces",
         {say("один два три", 0ms), say("x", 1s)},
         13,
         99,
         {line("один", 1), line("два три", 1), line("x", 1)}},
    };
    // Each case gets its own Delivery, set as present so the larger bound applies.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Delivery d;
        d.setAway(false);
        for (const auto& p : c.pushes) {
            d.push(p.kind, p.text, p.word, p.at);
        }
        Format f;
        f.bytes = c.bytes;
        f.posts = c.posts;
        EXPECT_EQ(drain(d, f), c.want);
        // Merging and ordering alone never drop a post.
        EXPECT_EQ(d.takeDropped(), 0u);
    }
}

// A channel slower than the bot loses the oldest answers first, never a word or the topic.
TEST(Delivery, PastTheBoundDropsTheOldestPostsThatAreNeitherWordsNorTopics) {
    // A bound of 3 posts while present and 2 while away.
    Delivery d({3, 2, 20ms});
    d.setAway(false);
    d.push(PostKind::Say, "a0", false, 0ms);
    d.push(PostKind::Say, "W", true, 1s);
    d.push(PostKind::Topic, "T", false, 1s);
    d.push(PostKind::Say, "a1", false, 2s);
    d.push(PostKind::Say, "a2", false, 3s);
    // Five posts against a bound of 3: the two oldest answers, a0 and a1, are dropped, and W, T
    // and a2 stay.
    EXPECT_EQ(d.takeDropped(), 2u);
    EXPECT_EQ(drain(d, Format{}),
              (std::vector<Message>{line("W", 1), topicLine("T"), line("a2", 1)}));

    // Away, the smaller bound holds at once, the latest posts kept.
    for (int i = 0; i < 3; ++i) {
        // Three answers fit within the present bound of 3.
        d.push(PostKind::Say, "b" + std::to_string(i), false, Millis(10'000 + i * 1000));
    }
    // Going away applies the bound of 2 at once and drops b0, the oldest.
    d.setAway(true);
    EXPECT_EQ(d.takeDropped(), 1u);
    EXPECT_EQ(drain(d, Format{}), (std::vector<Message>{line("b1 | b2", 2)}));
}

TEST(Delivery, APostNoMessageHasRoomForIsCountedAndDropped) {
    Delivery d;
    d.setAway(false);
    // Each "ж" takes two bytes, so a one-byte room cannot hold even one character of either post.
    d.push(PostKind::Say, "жжж", false, 0ms);  // two bytes a character
    d.push(PostKind::Topic, "жжж", false, 0ms);
    Format f;
    f.bytes = 1;
    EXPECT_EQ(d.take(f), std::nullopt) << "neither an empty line nor an empty topic";
    // Both posts are counted as unsendable and removed, so the queue does not stall on them.
    EXPECT_EQ(d.takeUnsendable(), 2u);
    EXPECT_TRUE(d.empty());
}

// A message the network bounced or lost with its connection goes again before anything else,
// whole; a topic only when no newer one waits, which would take its place anyway.
TEST(Delivery, AMessagePutBackGoesFirstAsItWas) {
    Delivery d;
    d.setAway(false);
    d.push(PostKind::Say, "a1", false, 0ms);
    d.push(PostKind::Say, "W", true, 1s);
    // The message put back last goes first, so "lost 0" comes before "lost 1 | lost 2".
    d.putBack(line("lost 1 | lost 2", 2));
    d.putBack(line("lost 0", 1));
    // A put-back topic goes ahead of the put-back lines, and the pushed W still goes before a1, as
    // in merging.
    d.putBack(topicLine("old topic"));
    EXPECT_EQ(drain(d, Format{}),
              (std::vector<Message>{topicLine("old topic"), line("lost 0", 1),
                                    line("lost 1 | lost 2", 2), line("W", 1), line("a1", 1)}));

    d.push(PostKind::Topic, "new topic", false, 5s);
    // A newer topic is already waiting, so the old one that was put back is discarded.
    d.putBack(topicLine("old topic"));
    EXPECT_EQ(drain(d, Format{}), (std::vector<Message>{topicLine("new topic")}));

    // Past the bound, what was put back is the oldest of the answers, and goes first.
    Delivery away({10, 2, 20ms});
    // Away from the start, so the bound of 2 applies.
    away.setAway(true);
    away.push(PostKind::Say, "W", true, 0ms);
    away.putBack(line("lost", 1));
    away.putBack(line("lost before", 1));
    // Three posts against a bound of 2. "lost before", put back last and so at the front of the
    // line, is the oldest answer and is dropped; the word stays.
    EXPECT_EQ(away.takeDropped(), 1u);
    EXPECT_EQ(drain(away, Format{}), (std::vector<Message>{line("lost", 1), line("W", 1)}));
}

}  // namespace
