// What --verbose writes of the wire never holds the login's secrets.
#include <gtest/gtest.h>

#include "tools/xmppbridge/wire_log.h"

namespace {

// Only the contents of SASL login elements (auth, response, challenge) become "****". A body
// containing "authentic", an escaped "&lt;auth&gt;" in text, and the longer tag "author" stay as
// they are. An auth element cut off before its end tag is masked to the end of the input.
TEST(WireLog, MasksTheLoginsPayloadsAndNothingElse) {
    const struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>AGJvdABzM2NyZXQ=</auth>",
         "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>****</auth>"},
        {"<response xmlns='x'>cD10bHMtdW5pcXVl</response><challenge>abc</challenge>",
         "<response xmlns='x'>****</response><challenge>****</challenge>"},
        {"<success xmlns='x'/><message><body>authentic</body></message>",
         "<success xmlns='x'/><message><body>authentic</body></message>"},
        {"<message><body>&lt;auth&gt;</body></message>",
         "<message><body>&lt;auth&gt;</body></message>"},
        {"<author>a</author><auth>cut", "<author>a</author><auth>****"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(xmpp::redactLogin(c.in), c.want);
    }
}

}  // namespace
