"""Players in one multi-user chat room, for the XMPP bridge's end-to-end tests.

Each player is a real XMPP client (slixmpp) that logs in over TLS and joins the room. The test
drives them through standard input, one command a line:

    say NICK TEXT        a message in the room
    rename NICK NEW      a new nick in the room
    kick NICK OCCUPANT REASON
    quit

and reads what they see on standard output, one event a line:

    joined NICK                          in the room
    said NICK FROM TEXT [delayed]        a message in the room (its lines joined by " | ")
    subject NICK FROM TEXT               the room's subject
    presence NICK OCCUPANT available|unavailable
    refused NICK TEXT                    an error the room sent back
    disconnected NICK                    (it reconnects and joins again by itself)
"""

import argparse
import asyncio
import os
import sys
import xml.etree.ElementTree as ET

import slixmpp
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import MatchXPath

MUC = "http://jabber.org/protocol/muc"
MUC_USER = MUC + "#user"
MUC_ADMIN = MUC + "#admin"
MUC_OWNER = MUC + "#owner"
DELAY = "urn:xmpp:delay"


def emit(*words):
    print(" ".join(words), flush=True)


class Player(slixmpp.ClientXMPP):
    def __init__(self, nick, jid, password, room, port, ca):
        super().__init__(jid, password)
        self.nick = nick
        self.room_nick = nick
        self.room = room
        self.port = port
        self.ca_certs = ca
        self.use_aiodns = False
        self.register_handler(Callback("message", MatchXPath("{jabber:client}message"), self.on_message))
        self.register_handler(Callback("presence", MatchXPath("{jabber:client}presence"), self.on_presence))
        self.add_event_handler("session_start", self.on_start)
        self.add_event_handler("disconnected", self.on_disconnected)

    def start(self):
        self.connect(address=("127.0.0.1", self.port))

    def on_start(self, _):
        presence = self.make_presence(pto=self.room + "/" + self.room_nick)
        x = ET.Element("{%s}x" % MUC)
        ET.SubElement(x, "{%s}history" % MUC, maxstanzas="0")
        presence.append(x)
        presence.send()

    def on_disconnected(self, _):
        emit("disconnected", self.nick)
        asyncio.get_event_loop().call_later(1, self.start)

    def on_presence(self, p):
        if p["from"].bare != self.room:
            return
        who = p["from"].resource
        x = p.xml.find("{%s}x" % MUC_USER)
        codes = [s.get("code") for s in x.findall("{%s}status" % MUC_USER)] if x is not None else []
        if p["type"] == "error":
            emit("refused", self.nick, p.xml.find("{jabber:client}error")[0].tag.split("}")[1])
            return
        if "110" in codes and p["type"] != "unavailable":
            self.room_nick = who
            if "201" in codes:
                iq = self.make_iq_set(ito=self.room)
                query = ET.Element("{%s}query" % MUC_OWNER)
                ET.SubElement(query, "{jabber:x:data}x", type="submit")
                iq.append(query)
                iq.send()
            emit("joined", self.nick)
            return
        state = "unavailable" if p["type"] == "unavailable" else "available"
        emit("presence", self.nick, who, state)

    def on_message(self, m):
        if m["from"].bare != self.room:
            return
        if m["type"] == "error":
            emit("refused", self.nick, m.xml.find("{jabber:client}error")[0].tag.split("}")[1])
            return
        if m["type"] != "groupchat":
            return
        who = m["from"].resource or "-"
        body = m.xml.find("{jabber:client}body")
        subject = m.xml.find("{jabber:client}subject")
        if body is not None:
            late = " delayed" if m.xml.find("{%s}delay" % DELAY) is not None else ""
            emit("said", self.nick, who, (body.text or "").replace("\n", " | ") + late)
        elif subject is not None:
            emit("subject", self.nick, who, subject.text or "")

    def say(self, text):
        self.send_message(mto=self.room, mbody=text, mtype="groupchat")

    def rename(self, nick):
        self.make_presence(pto=self.room + "/" + nick).send()

    def kick(self, occupant, reason):
        iq = self.make_iq_set(ito=self.room)
        query = ET.Element("{%s}query" % MUC_ADMIN)
        item = ET.SubElement(query, "{%s}item" % MUC_ADMIN, nick=occupant, role="none")
        ET.SubElement(item, "{%s}reason" % MUC_ADMIN).text = reason
        iq.append(query)
        iq.send()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--ca", required=True)
    parser.add_argument("--room", required=True)
    parser.add_argument("players", nargs="+", help="NICK=JID:PASSWORD")
    args = parser.parse_args()
    players = {}
    for player in args.players:
        nick, account = player.split("=", 1)
        jid, password = account.split(":", 1)
        players[nick] = Player(nick, jid, password, args.room, args.port, args.ca)

    loop = asyncio.get_event_loop()
    done = loop.create_future()

    pending = b""

    def command(line):
        words = line.split(" ", 2)
        verb, nick = words[0], words[1] if len(words) > 1 else ""
        rest = words[2] if len(words) > 2 else ""
        if verb == "say":
            players[nick].say(rest)
        elif verb == "rename":
            players[nick].rename(rest)
        elif verb == "kick":
            occupant, _, reason = rest.partition(" ")
            players[nick].kick(occupant, reason)

    def readable():
        # Raw reads: a buffered reader would keep lines where the loop never looks.
        nonlocal pending
        chunk = os.read(sys.stdin.fileno(), 65536)
        pending += chunk
        *lines, pending = pending.split(b"\n")
        for line in lines:
            text = line.decode("utf-8")
            if text == "quit":
                chunk = b""
                break
            command(text)
        if not chunk:
            loop.remove_reader(sys.stdin.fileno())
            if not done.done():
                done.set_result(None)

    loop.add_reader(sys.stdin.fileno(), readable)
    for p in players.values():
        p.start()
    loop.run_until_complete(done)
    for p in players.values():
        p.del_event_handler("disconnected", p.on_disconnected)
        p.disconnect()
    loop.run_until_complete(asyncio.sleep(0.5))


if __name__ == "__main__":
    main()
