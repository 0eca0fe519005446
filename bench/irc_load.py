#!/usr/bin/env python3
"""A busy IRC channel against the real bot and bridge, on loopback.

Starts an IRC server (InspIRCd with Debian's default flood values, or ngIRCd), the real bot on
the shipped data and the real bridge at their defaults, and N players on bare IRC sockets from
their own loopback addresses. Each player guesses a valid word every 2 to 6 s (from the shipped
dictionary, made of the letters of the word it last saw, not yet said in the channel as far as
it has seen; when none is left it asks for the next word), now and then chats or asks for the
standings. A UDP tap
between the bridge and the bot sees what the bot posts and when each guess reached it.

For each N it prints: the bot's posts, those never seen in the channel, the answers a channel
line carried, guess -> its answer in the channel (p50, p95, max), the delay of each new word,
the guesses judged against a word the player had not yet seen, and who was thrown off.
"""

import argparse
import asyncio
import os
import random
import re
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHANNEL = "#слова"
WORD = re.compile(r"\[url\](.+?)\[/url\]|\x02(.+?)\x02")
FORMATTING = re.compile(r"[\x02\x0f\x16\x1d\x1e\x1f]|\x03\d{0,2}(,\d{1,2})?")
CHATTER = ["привет", "ого", "сложно", "ещё слово?", "ага", "кто тут?"]


def free_port(kind=socket.SOCK_STREAM):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def dictionary_words(path):
    text = open(path, "rb").read().decode("cp1251")
    return sorted({w for w in text.split() if len(w) >= 3})


def fits(word, letters):
    counts = dict(letters)
    for c in word:
        if counts.get(c, 0) == 0:
            return False
        counts[c] -= 1
    return True


def letter_counts(word):
    counts = {}
    for c in word:
        counts[c] = counts.get(c, 0) + 1
    return counts


def candidates(words, given):
    letters = letter_counts(given)
    return [w for w in words if w != given and w not in given and fits(w, letters)]


def percentile(values, p):
    if not values:
        return float("nan")
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def plain(text):
    return FORMATTING.sub("", text.replace("[url]", "").replace("[/url]", ""))


class Tap(asyncio.DatagramProtocol):
    """Between the bridge and the bot: records the bot's posts and each guess as it reaches
    the bot, with the time."""

    def __init__(self, bot_port, log):
        self.bot = ("127.0.0.1", bot_port)
        self.bridge = None
        self.log = log  # (time, kind, nick, text)
        self.transport = None

    def connection_made(self, transport):
        self.transport = transport

    def datagram_received(self, data, addr):
        now = time.monotonic()
        if addr == self.bot:
            if self.bridge:
                self.transport.sendto(data, self.bridge)
            kind, = struct.unpack_from("<i", data)
            n, = struct.unpack_from("<i", data, 4)
            m, = struct.unpack_from("<i", data, 8 + n)
            text = data[12 + n:12 + n + m].decode("cp1251", "replace")
            self.log.append((now, "say" if kind == 50 else "topic", None, text))
            return
        self.bridge = addr
        self.transport.sendto(data, self.bot)
        if len(data) >= 8 and struct.unpack_from("<i", data)[0] == 5:
            fields, at = [], 4
            for _ in range(4):
                n, = struct.unpack_from("<i", data, at)
                fields.append(data[at + 4:at + 4 + n].decode("cp1251", "replace"))
                at += 4 + n
            if fields[1] != "10.0.0.1":  # not the echo
                self.log.append((now, "guess", fields[0], fields[3]))


class Player:
    def __init__(self, run, index, nick):
        self.run = run
        self.index = index
        self.nick = nick
        self.address = "127.0.%d.%d" % (1 + index // 200, 10 + index % 200)
        self.word = None
        self.word_since = 0.0
        self.said = set()  # words said in the channel since the current word came
        self.seen = []  # (time, text) of the bot's lines
        self.sent = []  # (time, text, word seen)
        self.thrown = None
        self.joined = asyncio.Event()
        self.writer = None

    async def connect(self):
        reader, self.writer = await asyncio.open_connection(
            "127.0.0.1", self.run.irc_port, local_addr=(self.address, 0))
        self.write("NICK %s\r\nUSER %s 0 * :%s\r\n" % (self.nick, "u%d" % self.index, self.nick))
        asyncio.ensure_future(self.read(reader))

    def write(self, text):
        if self.writer and not self.writer.is_closing():
            self.writer.write(text.encode("utf-8"))

    async def read(self, reader):
        while True:
            raw = await reader.readline()
            if not raw:
                if self.thrown is None and not self.run.stopping:
                    self.thrown = "closed"
                return
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            now = time.monotonic()
            if line.startswith("PING"):
                self.write("PONG" + line[4:] + "\r\n")
            elif line.startswith("ERROR"):
                if not self.run.stopping:
                    self.thrown = line
            elif " 001 " in line:
                self.write("JOIN %s\r\n" % CHANNEL)
            elif line.startswith(":%s!" % self.nick) and " JOIN " in line:
                self.joined.set()
            elif " PRIVMSG %s :" % CHANNEL in line:
                text = line.split(" PRIVMSG %s :" % CHANNEL, 1)[1]
                if not line.startswith(":" + self.run.bot_nick + "!"):
                    self.said.add(text)
                    continue
                self.seen.append((now, text))
                found = [a or b for a, b in WORD.findall(text)]
                if found and found[-1] != self.word:
                    self.word, self.word_since, self.said = found[-1], now, set()

    async def play(self, until):
        rng = random.Random(self.index)
        while time.monotonic() < until and self.thrown is None:
            await asyncio.sleep(rng.uniform(2, 6))
            if self.word is None:
                continue
            roll = rng.random()
            if roll < 0.1:
                self.write("PRIVMSG %s :%s\r\n" % (CHANNEL, rng.choice(CHATTER)))
                continue
            if roll < 0.12:
                self.write("PRIVMSG %s :!стат\r\n" % CHANNEL)
                continue
            left = [w for w in self.run.candidates(self.word) if w not in self.said]
            if not left:
                # Everything said: as players do, ask for the next word (once in a while).
                if time.monotonic() - self.word_since > 10:
                    self.word_since = time.monotonic()
                    self.write("PRIVMSG %s :!след\r\n" % CHANNEL)
                continue
            guess = rng.choice(left)
            self.said.add(guess)
            self.sent.append((time.monotonic(), guess, self.word))
            self.write("PRIVMSG %s :%s\r\n" % (CHANNEL, guess))


class Run:
    def __init__(self, args, players, seconds, nicks):
        self.args = args
        self.players = players
        self.seconds = seconds
        self.nick_style = nicks
        self.bot_nick = "Bukvomes"
        self.stopping = False
        self.words = dictionary_words(os.path.join(ROOT, "defaults", "slova.txt"))
        self._candidates = {}
        self.procs = []

    def candidates(self, given):
        if given not in self._candidates:
            self._candidates[given] = candidates(self.words, given)
        return self._candidates[given]

    def nick(self, i):
        if self.nick_style == "short":
            return "p%d" % i
        # A 7-letter Cyrillic nick is 14 bytes on IRC; servers take only ASCII nicks, so 14
        # ASCII letters give the channel the same lines.
        letters = "abcdefghijklmnopqrstuvwxyz"
        return "Igrokovskiy" + letters[i // 26] + letters[i % 26] + "a"

    def start_server(self, folder):
        self.irc_port = free_port()
        if self.args.server == "inspircd":
            # Debian's default connect class, opened to the loopback range.
            conf = os.path.join(folder, "inspircd.conf")
            open(conf, "w").write(
                '<server name="irc.local" description="bench" network="Localnet">\n'
                '<admin name="b" nick="b" email="b@localhost">\n'
                '<bind address="127.0.0.1" port="%d" type="clients">\n'
                '<connect allow="127.0.0.0/8" timeout="60" threshold="10" pingfreq="120" '
                'hardsendq="262144" softsendq="8192" recvq="8192" localmax="3" globalmax="3" '
                'resolvehostnames="no">\n'
                '<dns server="127.0.0.1" timeout="1">\n'
                '<options defaultmodes="nt">\n' % self.irc_port)
            self.spawn(["inspircd", "--runasroot", "--nofork", "--nopid", "--config=" + conf],
                       folder, "server.log")
            self.wait_log(folder, "server.log", "InspIRCd is now running as")
        else:
            conf = os.path.join(folder, "ngircd.conf")
            os.makedirs(os.path.join(folder, "conf.d"), exist_ok=True)
            os.chmod(folder, 0o755)
            open(conf, "w").write(
                "[Global]\n\tName = irc.test.local\n\tListen = 127.0.0.1\n\tPorts = %d\n"
                "[Limits]\n\tMaxConnectionsIP = 0\n\tMaxNickLength = 30\n"
                "[Options]\n\tIncludeDir = %s/conf.d\n\tPAM = no\n\tIdent = no\n\tDNS = no\n"
                % (self.irc_port, folder))
            self.spawn(["ngircd", "-n", "-f", conf], folder, "server.log")
            self.wait_log(folder, "server.log", " ready.")

    def spawn(self, argv, folder, log, env=None):
        out = open(os.path.join(folder, log), "wb")
        p = subprocess.Popen(argv, cwd=folder, stdout=out, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL, env=env)
        self.procs.append(p)
        return p

    def wait_log(self, folder, log, text, timeout=30):
        deadline = time.monotonic() + timeout
        path = os.path.join(folder, log)
        while time.monotonic() < deadline:
            if text in open(path, "rb").read().decode("utf-8", "replace"):
                return
            time.sleep(0.05)
        raise RuntimeError("no '%s' in %s:\n%s" % (text, log, open(path, "rb").read()[-2000:]))

    def start_bot(self, folder):
        data = os.path.join(folder, "bot")
        shutil.copytree(os.path.join(ROOT, "defaults"), data)
        self.bot_port = free_port(socket.SOCK_DGRAM)
        settings = os.path.join(data, "settings.txt")
        text = open(settings, "rb").read()
        open(settings, "wb").write(re.sub(rb"Port=\d+", b"Port=%d" % self.bot_port, text))
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        self.spawn([os.path.abspath(self.args.bot)], data, "../bot.log", env)
        self.wait_log(folder, "bot.log", "Listening on UDP port")

    def stop(self):
        self.stopping = True
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in self.procs:
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()

    async def run(self, folder):
        loop = asyncio.get_running_loop()
        tap_log = []
        tap_port = free_port(socket.SOCK_DGRAM)
        await loop.create_datagram_endpoint(lambda: Tap(self.bot_port, tap_log),
                                            local_addr=("127.0.0.1", tap_port))
        bridge_args = [os.path.abspath(self.args.bridge), "--server", "127.0.0.1:%d" % self.irc_port,
                       "--channel", CHANNEL, "--bot", "127.0.0.1:%d" % tap_port,
                       "--local-port", str(free_port(socket.SOCK_DGRAM))] + self.args.bridge_option
        self.spawn(bridge_args, folder, "bridge.log")
        self.wait_log(folder, "bridge.log", "joined " + CHANNEL)
        players = [Player(self, i, self.nick(i)) for i in range(self.players)]
        for p in players:
            await p.connect()
        await asyncio.wait_for(asyncio.gather(*(p.joined.wait() for p in players)), 60)
        players[0].write("PRIVMSG %s :!старт\r\n" % CHANNEL)
        started = time.monotonic()
        until = started + self.seconds
        await asyncio.gather(*(p.play(until) for p in players))
        # Let the channel catch up: until nothing new for 10 s, at most 5 minutes.
        last, quiet = -1, 0
        for _ in range(300):
            total = sum(len(p.seen) for p in players)
            quiet = quiet + 1 if total == last else 0
            if quiet >= 10:
                break
            last = total
            await asyncio.sleep(1)
        self.stopping = True
        return self.report(players, tap_log, open(os.path.join(folder, "bridge.log"),
                                                  "rb").read().decode("utf-8", "replace"))

    def report(self, players, tap, bridge_log):
        observer = players[0].seen
        lines = [(t, plain(text)) for t, text in observer]
        posts = [(t, plain(text), text) for t, kind, _, text in tap if kind == "say"]

        def first_seen(text, after):
            for t, line in lines:
                if t >= after and text in line:
                    return t
            return None

        never = sum(1 for t, text, _ in posts if first_seen(text, t) is None)
        # The bot's judgement, replayed in the order the guesses reached it.
        word, used, by_player = None, set(), {p.nick: p for p in players}
        answers = [(t, text) for t, kind, _, text in tap if kind == "say" and ", верно! +" in text]
        pending = {p.nick: list(p.sent) for p in players}
        latencies, stale, judged = [], 0, 0
        answer_at = {}
        for t, kind, nick, text in tap:
            if kind == "say":
                found = [a or b for a, b in WORD.findall(text)]
                if found:
                    word, used = found[-1], set()
                continue
            if kind != "guess" or nick not in by_player:
                continue
            queue = pending[nick]
            sent = next((s for s in queue if s[1] == text), None)
            if sent is None:
                continue
            queue.remove(sent)
            judged += 1
            if sent[2] != word:
                stale += 1
            ok = (word is not None and text != word and text not in word and
                  fits(text, letter_counts(word)) and text not in used)
            if ok:
                used.add(text)
                answer_at.setdefault(nick, []).append(sent[0])
        for nick, sent_times in answer_at.items():
            mine = [(t, text) for t, text in answers if text.startswith(nick + ", верно!")]
            for sent_at, (posted, text) in zip(sent_times, mine):
                seen = first_seen(plain(text), posted)
                if seen is not None:
                    latencies.append(seen - sent_at)
        per_line = [line.count(", верно! +") for _, line in lines if ", верно! +" in line]
        word_delays = []
        for t, text, raw in posts:
            if WORD.search(raw):
                seen = first_seen(text, t)
                if seen is not None:
                    word_delays.append(seen - t)
        thrown = [p.nick + ": " + p.thrown for p in players if p.thrown]
        thrown += [l for l in bridge_log.splitlines()
                   if "closes the link" in l or "reconnecting" in l]
        return {
            "players": self.players,
            "posts": len(posts),
            "never": never,
            "answers": len(answers),
            "per_line": statistics.mean(per_line) if per_line else float("nan"),
            "p50": percentile(latencies, 50),
            "p95": percentile(latencies, 95),
            "max": max(latencies) if latencies else float("nan"),
            "unmatched": len(answers) - len(latencies),
            "word_p50": percentile(word_delays, 50),
            "word_max": max(word_delays) if word_delays else float("nan"),
            "words": len(word_delays),
            "stale": stale,
            "judged": judged,
            "thrown": thrown,
        }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bot", required=True)
    parser.add_argument("--bridge", required=True)
    parser.add_argument("--server", choices=["inspircd", "ngircd"], default="inspircd")
    parser.add_argument("--players", default="1,5,10,20,40")
    parser.add_argument("--seconds", type=int, default=120)
    parser.add_argument("--nicks", choices=["short", "long"], default="short",
                        help="short: p1, p2, ...; long: 14 bytes, as a 7-letter Cyrillic nick")
    parser.add_argument("--bridge-option", action="append", default=[],
                        help="passed to the bridge, e.g. --bridge-option=--flood-interval "
                             "--bridge-option=0.34")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # stop the servers on the way out
    print("server %s, %d s a run, nicks %s, bridge %s %s" % (
        args.server, args.seconds, args.nicks, args.bridge, " ".join(args.bridge_option)))
    print("| players | bot posts | never seen | answers | answers a line | guess -> answer "
          "p50 / p95 / max (s) | new word p50 / max (s) | judged against an unseen word | "
          "thrown off |")
    print("|---|---|---|---|---|---|---|---|---|")
    for n in [int(x) for x in args.players.split(",")]:
        folder = tempfile.mkdtemp(prefix="irc-load-")
        run = Run(args, n, args.seconds, args.nicks)
        try:
            run.start_server(folder)
            run.start_bot(folder)
            r = asyncio.run(run.run(folder))
        finally:
            run.stop()
        print("| %d | %d | %d | %d | %.1f | %.2f / %.2f / %.2f | %.2f / %.2f | %d of %d | %s |" % (
            r["players"], r["posts"], r["never"], r["answers"], r["per_line"], r["p50"], r["p95"],
            r["max"], r["word_p50"], r["word_max"], r["stale"], r["judged"],
            "; ".join(r["thrown"][:3]) or "nobody"), flush=True)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
