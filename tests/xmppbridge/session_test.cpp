// The room's session, driven by stanzas written in the test and a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>

#include "stanza_support.h"
#include "tools/xmppbridge/muc_session.h"

namespace {

using namespace xmpp;
using namespace std::chrono_literals;

// The room's local part is non-ASCII, so every address the helpers below build carries multibyte
// UTF-8 before the "@".
const std::string kRoom = "слова@conference.localhost";

// Records every SessionOutput callback in arrival order, so a test acts first and inspects
// afterwards. Sent stanzas are kept as copies re-parsed in the test's own context.
struct Recorder : SessionOutput {
    // `sent` holds a reference to the fixture's context. That works only because SessionTest
    // declares `context` before `out`.
    explicit Recorder(const StropheContext& c) : sent{c, {}} {}
    SentStanzas sent;
    std::vector<std::string> logs;
    std::vector<std::string> drops;
    // Each entry holds exactly three strings in this order, so tests compare a whole entry against
    // a three-element vector literal.
    std::vector<std::vector<std::string>> said;  // nick, identity, text
    std::vector<std::string> returned;
    std::vector<std::pair<std::string, std::string>> refused;  // id, condition
    // Counts presenceChanged calls. The join test expects exactly one after the room echoes the
    // bot's own presence.
    int presenceChanges = 0;

    void sendStanza(const Stanza& s) override { sent.add(s); }
    void dropConnection(const std::string& why) override { drops.push_back(why); }
    void log(std::string_view, const std::string& line) override { logs.push_back(line); }
    void presenceChanged() override { ++presenceChanges; }
    void playerSaid(const std::string& nick, const std::string& identity,
                    const std::string& text) override {
        said.push_back({nick, identity, text});
    }
    void ownMessageReturned(const std::string& id) override { returned.push_back(id); }
    void messageRefused(const std::string& id, const StanzaError& e) override {
        refused.emplace_back(id, e.condition);
    }

    // Substring match over all lines, so a test can check a line's start, such as "joined ... (a
    // new room", without spelling out the rest.
    bool logged(std::string_view part) const {
        return std::any_of(logs.begin(), logs.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

// Builds the room's echo of the bot's own presence: status 110 is always present, the occupant id
// is "self-id", and the item is owner/moderator. Extra codes are three digits each, separated by
// one character. The loop steps by 4 and takes 3, so "201 303" yields 201 then 303, and "201"
// alone stops after one pass.
std::string selfPresence(const std::string& nick, const std::string& codes = "") {
    std::string statuses = "<status code='110'/>";
    for (std::size_t at = 0; at < codes.size(); at += 4) {
        statuses += "<status code='" + codes.substr(at, 3) + "'/>";
    }
    return "<presence from='" + kRoom + "/" + nick +
           "'><occupant-id xmlns='urn:xmpp:occupant-id:0' id='self-id'/>"
           "<x xmlns='http://jabber.org/protocol/muc#user'><item affiliation='owner' "
           "role='moderator'/>" +
           statuses + "</x></presence>";
}

// An empty nick yields the room's bare address, as for the room's own notices and its subject. An
// empty id leaves the id attribute out entirely.
std::string groupchat(const std::string& nick, const std::string& inner,
                      const std::string& id = "") {
    return "<message type='groupchat' from='" + kRoom + (nick.empty() ? "" : "/" + nick) + "'" +
           (id.empty() ? "" : " id='" + id + "'") + ">" + inner + "</message>";
}

// The constructor makes the first session. Calling make() again replaces the session but keeps the
// same Recorder, so logs, drops and counters from before carry over unless a test clears them.
class SessionTest : public ::testing::Test {
protected:
    SessionTest() { make(); }
    void make(SessionConfig c = config()) {
        session = std::make_unique<MucSession>(context.get(), c, out);
    }
    static SessionConfig config() {
        SessionConfig c;
        c.room = kRoom;
        c.nick = "Bukvomes";
        c.idPrefix = "t-";
        return c;
    }
    // Passes one stanza to the session with the clock at `at`. The default of 0 ms matters only in
    // tests that also tick the clock.
    void hear(const std::string& xml, Millis at = 0ms) {
        session->received(context.parse(xml).view(), at);
    }
    // Brings the session to the live state: online, its own presence echoed, then an empty subject
    // from the bare room address. It then discards the join presence, so later assertions see only
    // stanzas sent after this.
    void joinLive() {
        session->online("bot@localhost/r", 0ms);
        hear(selfPresence("Bukvomes"));
        hear(groupchat("", "<subject/>"));
        out.sent.take();
    }

    // Declared first, so it is destroyed last, after the session and after the Recorder whose
    // SentStanzas still refer to it.
    StropheContext context;
    Recorder out{context};
    std::unique_ptr<MucSession> session;
};

TEST_F(SessionTest, JoinsWithoutHistoryAndOpensARoomItCreated) {
    session->online("bot@localhost/r", 0ms);
    auto sent = out.sent.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].view().name(), "presence");
    EXPECT_EQ(sent[0].view().attribute("to"), kRoom + "/Bukvomes");
    // A maxstanzas of 0 in the join presence asks the room for no history at all.
    EXPECT_EQ(sent[0].view().child("x", kMucNs).child("history").attribute("maxstanzas"), "0");
    EXPECT_EQ(session->state(), MucSession::State::Joining);

    // Status 201 marks a newly created room. The session answers it with exactly one owner query
    // carrying a data form of type submit.
    hear(selfPresence("Bukvomes", "201"));
    EXPECT_EQ(session->state(), MucSession::State::Joined);
    EXPECT_EQ(out.presenceChanges, 1);
    EXPECT_TRUE(out.logged("joined " + kRoom + " as Bukvomes (a new room"));
    sent = out.sent.take();
    ASSERT_EQ(sent.size(), 1u) << "the instant room's form";
    const StanzaView form = sent[0].view();
    EXPECT_EQ(form.attribute("type"), "set");
    EXPECT_EQ(form.attribute("to"), kRoom);
    EXPECT_EQ(form.child("query", kMucOwnerNs).child("x", kDataFormsNs).attribute("type"),
              "submit");
}

// A game must never score the room's history, and the bot's own lines come back to it by the
// core's echo alone.
TEST_F(SessionTest, OnlyLiveLinesOfOthersArePlay) {
    session->online("bot@localhost/r", 0ms);
    hear(selfPresence("Bukvomes"));
    // Lines carrying this delay element are history. The cases below also cover the legacy
    // jabber:x:delay form.
    const char* const delay = "<delay xmlns='urn:xmpp:delay' stamp='2026-01-01T00:00:00Z'/>";
    hear(groupchat("wa", "<body>before the subject</body>"));
    hear(groupchat("wa", std::string("<body>history</body>") + delay));
    // The subject from the bare room address ends the join's backlog, and live() is true only
    // after it.
    hear(groupchat("", "<subject>Текущее слово</subject>"));
    EXPECT_TRUE(session->live());
    // `play` says whether the line reaches playerSaid. Each case is checked on its own because the
    // loop clears `said` before it.
    const struct {
        const char* name;
        std::string xml;
        bool play;
    } cases[] = {
        {"a live line", groupchat("wa", "<body>инок</body>"), true},
        {"late history", groupchat("wa", std::string("<body>лог</body>") + delay), false},
        {"legacy delay",
         groupchat("wa", "<body>лог</body><x xmlns='jabber:x:delay' stamp='20260101T00:00:00'/>"),
         false},
        {"our own line", groupchat("Bukvomes", "<body>Следующее слово: кот</body>", "t-m1"), false},
        {"our own occupant under another nick",
         groupchat("Old",
                   "<body>x</body><occupant-id xmlns='urn:xmpp:occupant-id:0' id='self-id'/>",
                   "t-m2"),
         false},
        {"the room's notice", groupchat("", "<body>This room is not anonymous</body>"), false},
        {"a subject change", groupchat("wa", "<subject>!старт</subject>"), false},
        {"a private message",
         "<message type='chat' from='" + kRoom + "/wa'><body>!старт</body></message>", false},
        {"another room",
         "<message type='groupchat' from='другая@conference.localhost/wa'><body>x</body></message>",
         false},
    };
    // `said` is cleared for each case, but `returned` is not. It therefore collects both own-line
    // ids, "t-m1" by nick and "t-m2" by occupant id, in case order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        out.said.clear();
        hear(c.xml);
        EXPECT_EQ(out.said.size(), c.play ? 1u : 0u);
    }
    EXPECT_EQ(out.returned, (std::vector<std::string>{"t-m1", "t-m2"}));
}

// An occupant keeps their address over nick changes: from the real JID where the room shows
// it, else from the room's occupant id, else from the nick.
TEST_F(SessionTest, AnOccupantsIdentityStaysOverNickChanges) {
    // Three occupants announce three kinds of identity: wa a real JID, wb only an occupant id, and
    // wc no presence at all.
    joinLive();
    // The resource is dropped from the real JID: "wa@localhost/phone" becomes the identity
    // "jid:wa@localhost".
    hear("<presence from='" + kRoom +
         "/wa'><x xmlns='http://jabber.org/protocol/muc#user'><item jid='wa@localhost/phone' "
         "role='participant'/></x></presence>");
    hear("<presence from='" + kRoom +
         "/wb'><occupant-id xmlns='urn:xmpp:occupant-id:0' id='wb-id'/></presence>");
    // Status 303 with item nick='Аня' renames wa. The later line from Аня still carries wa's JID
    // identity.
    hear("<presence type='unavailable' from='" + kRoom +
         "/wa'><x xmlns='http://jabber.org/protocol/muc#user'><item nick='Аня'/>"
         "<status code='303'/></x></presence>");
    hear(groupchat("Аня", "<body>a</body>"));
    hear(groupchat("wb", "<body>b</body>"));
    hear(groupchat("wc", "<body>c</body>"));
    ASSERT_EQ(out.said.size(), 3u);
    EXPECT_EQ(out.said[0], (std::vector<std::string>{"Аня", "jid:wa@localhost", "a"}));
    EXPECT_EQ(out.said[1][1], "occupant:wb-id");
    // wc never sent a presence, so only the nick is known, giving "nick:wc".
    EXPECT_EQ(out.said[2][1], "nick:wc");
}

TEST_F(SessionTest, TakesAFallbackNickWhenItsOwnIsTakenAndTakesItBackWhenFree) {
    session->online("bot@localhost/r", 0ms);
    out.sent.take();
    // A conflict error on the join is answered at once by a join under the nick with "_" appended.
    hear("<presence type='error' from='" + kRoom +
         "/Bukvomes'><error type='cancel'><conflict xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
         "</error></presence>");
    auto sent = out.sent.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].view().attribute("to"), kRoom + "/Bukvomes_");
    EXPECT_TRUE(out.logged("the nick Bukvomes is taken in " + kRoom + "; joining as Bukvomes_"));
    hear(selfPresence("Bukvomes_"));
    EXPECT_EQ(session->nick(), "Bukvomes_");
    // An available presence from the holder of the nick sends nothing; the bot keeps the fallback.
    hear("<presence from='" + kRoom + "/Bukvomes'/>");
    EXPECT_TRUE(out.sent.take().empty());

    // The holder leaves: we ask for the nick, once however often it flips.
    hear("<presence type='unavailable' from='" + kRoom + "/Bukvomes'/>", 1s);
    // A second unavailable presence at the same 1 s still yields exactly one nick request.
    hear("<presence type='unavailable' from='" + kRoom + "/Bukvomes'/>", 1s);
    sent = out.sent.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].view().attribute("to"), kRoom + "/Bukvomes");
    // The request has no MUC x child, which makes it a nick change inside the room rather than a
    // new join.
    EXPECT_FALSE(sent[0].view().child("x", kMucNs)) << "a nick change, not a second join";
    // The room confirms our own rename: status 110 marks it as the bot's own, and status 303 with
    // nick='Bukvomes' moves it back from Bukvomes_.
    hear("<presence type='unavailable' from='" + kRoom +
         "/Bukvomes_'><x xmlns='http://jabber.org/protocol/muc#user'><item nick='Bukvomes'/>"
         "<status code='303'/><status code='110'/></x></presence>");
    hear(selfPresence("Bukvomes"));
    EXPECT_EQ(session->nick(), "Bukvomes");
    EXPECT_TRUE(out.logged("took back the nick Bukvomes in " + kRoom));
    EXPECT_EQ(session->state(), MucSession::State::Joined);

    // Someone with the nick reserved refuses it every time: asked again each minute, quietly.
    make();
    session->online("bot@localhost/r", 0ms);
    hear("<presence type='error' from='" + kRoom +
         "/Bukvomes'><error type='cancel'><conflict xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
         "</error></presence>");
    hear(selfPresence("Bukvomes_"));
    out.sent.take();
    session->tick(59s);
    EXPECT_TRUE(out.sent.take().empty());
    session->tick(60s);
    EXPECT_EQ(out.sent.take().size(), 1u);
}

TEST_F(SessionTest, JoinsAgainAfterTheDelayWhenPutOut) {
    const struct {
        const char* name;
        std::string x;
        std::string want;
    } cases[] = {
        {"kicked",
         "<item role='none'><actor nick='wa'/><reason>go away</reason></item><status "
         "code='307'/>",
         "kicked from " + kRoom + " by wa (go away); joining again in 5 s"},
        {"banned", "<item affiliation='outcast'/><status code='301'/>", "banned from " + kRoom},
        {"destroyed", "<destroy><reason>closed</reason></destroy>",
         "the room " + kRoom + " was destroyed (closed); joining again in 5 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh session joined live. The Recorder's logs persist across cases,
        // but every expected line is distinct.
        make();
        joinLive();
        // Status 110 marks the removed occupant as the bot itself. It is put out at 10 s.
        hear("<presence type='unavailable' from='" + kRoom +
                 "/Bukvomes'><x xmlns='http://jabber.org/protocol/muc#user'>" + c.x +
                 "<status code='110'/></x></presence>",
             10s);
        // After being put out the session falls back to Online, not Joined, until it joins again.
        EXPECT_EQ(session->state(), MucSession::State::Online);
        EXPECT_TRUE(out.logged(c.want)) << out.logs.back();
        // With the 5 s delay the log states, put out at 10 s: nothing at 14.999 s, one join at 15
        // s, under the original nick. The banned case rejoins the same way.
        session->tick(14'999ms);
        EXPECT_TRUE(out.sent.take().empty());
        session->tick(15s);
        const auto sent = out.sent.take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].view().attribute("to"), kRoom + "/Bukvomes");
    }

    // A refused join is told and tried again the same way.
    make();
    session->online("bot@localhost/r", 0ms);
    // A refused join of type auth is logged with its condition and its text, then retried after
    // the same 5 s delay.
    hear("<presence type='error' from='" + kRoom +
         "/Bukvomes'><error type='auth'><forbidden xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
         "<text xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>You are banned</text></error>"
         "</presence>");
    EXPECT_TRUE(
        out.logged("cannot join " + kRoom + ": forbidden: You are banned; joining again in 5 s"));
}

TEST_F(SessionTest, AsksAfterSilenceAndAnswersWhatItIsAsked) {
    joinLive();
    // Joined at 0, so 90 s of silence is needed before it pings; nothing goes out at 89 s. The
    // ping is addressed to the bot's own occupant.
    session->tick(89s);
    EXPECT_TRUE(out.sent.take().empty());
    session->tick(90s);
    auto sent = out.sent.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].view().attribute("to"), kRoom + "/Bukvomes") << "our own occupant";
    EXPECT_TRUE(sent[0].view().child("ping", kPingNs));
    const std::string id = sent[0].view().attribute("id");
    // The answer at 100 s counts as hearing from the server. The silence is measured from there.
    hear("<iq type='result' id='" + id + "' from='" + kRoom + "/Bukvomes'/>", 100s);
    session->tick(189s);
    EXPECT_TRUE(out.drops.empty());
    session->tick(190s);
    // Discards what went out at 190 s, which is 90 s after the last stanza heard.
    out.sent.take();
    session->tick(249s);
    EXPECT_TRUE(out.drops.empty());
    session->tick(250s);
    // The connection is dropped at 250 s, when 250 − 100 = 150 s have passed without a stanza; at
    // 249 s there is no drop yet.
    EXPECT_EQ(out.drops, (std::vector<std::string>{"the server has not answered for 150 s"}));

    // The room that no longer has us says so to that ping: we join again.
    make();
    joinLive();
    session->tick(90s);
    const std::string ping = out.sent.take().at(0).view().attribute("id");
    // A not-acceptable error answering the self-ping means the room no longer has the bot, so the
    // state returns to Online.
    hear("<iq type='error' id='" + ping + "' from='" + kRoom +
             "/Bukvomes'><error type='cancel'><not-acceptable "
             "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>",
         91s);
    EXPECT_EQ(session->state(), MucSession::State::Online);

    // A server ping gets a result addressed back to its sender. An unsupported iq, here a version
    // set, gets a service-unavailable error.
    hear("<iq type='get' id='p1' from='localhost'><ping xmlns='urn:xmpp:ping'/></iq>");
    hear("<iq type='set' id='v1' from='wa@localhost/x'><query xmlns='jabber:iq:version'/></iq>");
    sent = out.sent.take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].view().attribute("type"), "result");
    EXPECT_EQ(sent[0].view().attribute("to"), "localhost");
    EXPECT_EQ(sent[1].view().attribute("type"), "error");
    EXPECT_EQ(readError(sent[1].view()).condition, "service-unavailable");
}

TEST_F(SessionTest, TellsWhichOfItsMessagesTheRoomRefused) {
    joinLive();
    // A room error for one of the bot's messages is reported with the message id and the
    // condition's element name.
    hear("<message type='error' id='t-m7' from='" + kRoom +
         "'><error type='auth'><forbidden xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"
         "</message>");
    EXPECT_EQ(out.refused,
              (std::vector<std::pair<std::string, std::string>>{{"t-m7", "forbidden"}}));
}

}  // namespace
