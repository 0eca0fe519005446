/*
 * Tests LineList, a list of CR LF lines holding bytes as they are, and the file saving beneath it.
 * Plain tests check how loading treats breaks and zero bytes, how Get, Put, Add and reorder treat
 * the final break, and that revision changes with each change; a seeded random test compares the
 * list against a plain vector of pieces. The LineListFiles fixture gives each test a fresh working
 * folder, and forked children run the cases that need lower privileges or limits. File tests check
 * full-path messages, replacement keeping mode, owner and links, leftover removal and the refusal
 * to save over a file read short.
 */
#include "data/linelist.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/data_files.h"
#include "data/file_save.h"
#include "tests/support/cp1251.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR and LF bytes exactly as on disk, which most comparisons here depend on.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates, so a file reused across rows holds only the latest row's bytes.
void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sorted because directory order is unspecified; the expected lists below are written in sorted
// order.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> linesOf(const LineList& list) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        lines.push_back(list.Get(i));
    }
    return lines;
}

// The operator's message of a failed call, or "" when it succeeded.
std::string failureOf(const std::function<void()>& call) {
    // Only FileError is caught; any other exception leaves the helper and fails the test that
    // called it.
    try {
        call();
    } catch (const FileError& e) {
        return e.what();
    }
    return {};
}

// Runs `body` in a forked child (so process limits and identities stay there) and hands
// back the text it returned.
std::string inChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const pid_t pid = ::fork();
    // The child writes its result to the pipe and leaves with _exit, so no test teardown or exit
    // handlers run a second time.
    if (pid == 0) {
        ::close(fds[0]);
        const std::string result = body();
        const ssize_t n = ::write(fds[1], result.data(), result.size());
        ::_exit(n == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[512];
    // The parent closed its write end above, so read reaches end of file once the child has
    // exited.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The status is checked as well as the text, so a child that crashed or wrote short fails
    // here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return result;
}

// Root may write anywhere, so permission cases run as "nobody" in a child.
bool becomeUnprivileged() {
    // A runner that is not root is already held back by file modes and needs no change.
    if (::geteuid() != 0) {
        return true;
    }
    // Groups are dropped before the user, since after setuid the process may no longer change its
    // groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// Each test works in a fresh folder that is also the working directory, so relative names
// and the full paths in messages can both be checked.
class LineListFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills the X's in place, writing into the string's own buffer.
        std::string pattern = (fs::path(::testing::TempDir()) / "linelist-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // The canonical path resolves any link in the temporary folder, so expected messages match
        // the full paths that Load and Save report.
        m_dir = fs::canonical(pattern);
        fs::permissions(m_dir, fs::perms(0755));  // reachable by an unprivileged child
        m_previous = fs::current_path();
        fs::current_path(m_dir);
    }
    void TearDown() override {
        fs::current_path(m_previous);
        // Owner rights are given back to every folder first, since tests leave folders at 0555 and
        // remove_all could not delete inside them.
        for (const auto& entry : fs::recursive_directory_iterator(m_dir)) {
            if (entry.is_directory()) {
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            }
        }
        fs::remove_all(m_dir);
    }

    fs::path m_dir;
    fs::path m_previous;
};

TEST(LineListLoad, EveryLineBreakIsHeldAsCrLf) {
    struct Row {
        const char* name;
        std::string file;
        std::string text;
        std::vector<std::string> lines;
    };
    // LF CR and CR then CR LF each count as two breaks, and a text cut at the zero byte gets no
    // final break added.
    const Row rows[] = {
        {"CR LF with final break", "a\r\nb\r\n", "a\r\nb\r\n", {"a", "b"}},
        {"CR LF without final break", "a\r\nb", "a\r\nb", {"a", "b"}},
        {"lone LF", "a\nb\n", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR", "a\rb", "a\r\nb", {"a", "b"}},
        {"LF CR is two breaks", "a\n\rb", "a\r\n\r\nb", {"a", "", "b"}},
        {"CR before CR LF is two breaks", "a\r\r\nb", "a\r\n\r\nb", {"a", "", "b"}},
        {"lone LF first", "\na\r\n", "\r\na\r\n", {"", "a"}},
        {"lone CR last", "a\r\nb\r", "a\r\nb\r\n", {"a", "b"}},
        {"mixed with empty lines", "a\r\n\rb\n\n", "a\r\n\r\nb\r\n\r\n", {"a", "", "b", ""}},
        {"empty file", "", "", {}},
        {"one break", "\n", "\r\n", {""}},
        {"cut at the first zero byte",
         std::string("ab\r\ncd\0ef\r\n", 11),
         "ab\r\ncd",
         {"ab", "cd"}},
        {"zero byte first", std::string("\0ab", 3), "", {}},
        // "Кот\r\nёж"
        {"Cyrillic bytes as they are",
         "\xCA\xEE\xF2\n\xB8\xE6",
         "\xCA\xEE\xF2\r\n\xB8\xE6",
         {"\xCA\xEE\xF2", "\xB8\xE6"}},
    };
    // One temporary file serves all rows; writeFile truncates it before each.
    std::string pattern = (fs::path(::testing::TempDir()) / "load-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(pattern, row.file);
        // The list starts with other text, so each row also shows that Load replaces rather than
        // adds.
        LineList list("old\r\n");
        list.Load(pattern);
        EXPECT_EQ(list.Text(), row.text);
        EXPECT_EQ(linesOf(list), row.lines);
    }
    fs::remove(pattern);
}

TEST(LineListGet, CutsLongLinesAndIsEmptyPastTheEnd) {
    const std::string longLine(5000, 'x');
    const LineList list(std::string(4096, 'y') + "\r\n" + longLine + "\r\nz");
    ASSERT_EQ(list.Count(), 3u);
    // 4096 bytes is the longest line Get returns: a line of exactly 4096 comes back whole, a
    // 5000-byte one cut to its first 4096.
    EXPECT_EQ(list.Get(0), std::string(4096, 'y'));
    EXPECT_EQ(list.Get(1), std::string(4096, 'x'));
    EXPECT_EQ(list.Get(2), "z");
    // From Count on, up to SIZE_MAX, Get gives an empty string instead of failing.
    EXPECT_EQ(list.Get(3), "");
    EXPECT_EQ(list.Get(3 + 5), "");
    EXPECT_EQ(list.Get(SIZE_MAX), "");
    EXPECT_EQ(list.Text().size(), 4096 + 2 + 5000 + 2 + 1u) << "Text keeps the long line whole";
    EXPECT_EQ(LineList().Get(0), "");
}

TEST(LineListPut, ReachesTheEmptyLastLineAndNeverAdds) {
    struct Row {
        const char* name;
        std::string before;
        std::size_t index;
        std::string s;
        std::string after;
    };
    // Index Count is a line only when the text ends with a break: Put fills that empty piece
    // without adding a break, and a break inside the new text is written as CR LF, splitting the
    // line.
    const Row rows[] = {
        {"first line", "a\r\nb", 0, "x", "x\r\nb"},
        {"last counted line", "a\r\nb", 1, "x", "a\r\nx"},
        {"line with final break", "a\r\nb\r\n", 1, "x", "a\r\nx\r\n"},
        {"Count without final break does nothing", "a\r\nb", 2, "x", "a\r\nb"},
        {"Count reaches the empty last line", "a\r\nb\r\n", 2, "x", "a\r\nb\r\nx"},
        {"Count + 1 does nothing", "a\r\nb\r\n", 3, "x", "a\r\nb\r\n"},
        {"far index does nothing", "a", SIZE_MAX, "x", "a"},
        {"empty list, line 0", "", 0, "x", "x"},
        {"empty list, line 1 does nothing", "", 1, "x", ""},
        {"one empty line, line 0", "\r\n", 0, "x", "x\r\n"},
        {"one empty line, its empty last line", "\r\n", 1, "x", "\r\nx"},
        {"emptying a line", "a\r\nb", 0, "", "\r\nb"},
        {"a break inside becomes CR LF", "a\r\nb", 0, "x\ny", "x\r\ny\r\nb"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LineList list(row.before);
        list.Put(row.index, row.s);
        EXPECT_EQ(list.Text(), row.after);
    }
}

TEST(LineListAdd, KeepsWhetherTheTextEndsWithABreak) {
    struct Row {
        const char* name;
        std::string before;
        std::string s;
        std::string after;
        std::size_t count;
    };
    // An empty list counts as ending with a break: "x" becomes "x\r\n", while "a" plus "x" stays
    // without one.
    const Row rows[] = {
        {"empty list gets a final break", "", "x", "x\r\n", 1},
        {"no final break stays without", "a", "x", "a\r\nx", 2},
        {"final break stays", "a\r\n", "x", "a\r\nx\r\n", 2},
        {"after one empty line", "\r\n", "x", "\r\nx\r\n", 2},
        {"after an empty counted line", "a\r\n\r\n", "x", "a\r\n\r\nx\r\n", 3},
        {"empty line to a list with final break", "a\r\n", "", "a\r\n\r\n", 2},
        {"a break inside becomes CR LF", "a\r\n", "x\ry", "a\r\nx\r\ny\r\n", 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LineList list(row.before);
        list.Add(row.s);
        EXPECT_EQ(list.Text(), row.after);
        EXPECT_EQ(list.Count(), row.count);
    }
}

// Lines changed and added are kept apart from the text until it is asked for; whatever the
// mix and order of changes and reads, the list must read as the plain list of pieces does.
TEST(LineListChanges, AnyMixOfChangesReadsAsThePlainPieces) {
    // The fixed seed makes a failure repeatable; the round and step in the message locate it.
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        // An empty last piece is the final break, so the text has one break fewer than there are
        // pieces.
        std::vector<std::string> pieces{""};  // the text is these, joined by CR LF
        const int start = static_cast<int>(rng() % 3);
        const std::string initial[] = {"", "a\r\nb", "a\r\n\r\nc\r\n"};
        LineList list(initial[start]);
        if (start == 1) {
            pieces = {"a", "b"};
        } else if (start == 2) {
            pieces = {"a", "", "c", ""};
        }
        for (int step = 0; step < 30; ++step) {
            const std::string s = rng() % 4 == 0 ? "" : "l" + std::to_string(rng() % 100);
            switch (rng() % 4) {
                case 0: {
                    // Indexes run two past the model, so Put is also tried where it must do
                    // nothing; the model changes only indexes it holds, its empty last piece
                    // included.
                    const std::size_t i = rng() % (pieces.size() + 2);
                    list.Put(i, s);
                    if (i < pieces.size()) {
                        pieces[i] = s;
                    }
                    break;
                }
                case 1:
                    list.Add(s);
                    // Mirrors Add: an empty last piece takes the line and a new empty piece keeps
                    // the final break; without a final break the line is simply appended.
                    if (pieces.back().empty()) {
                        pieces.back() = s;
                        pieces.emplace_back();
                    } else {
                        pieces.push_back(s);
                    }
                    break;
                case 2:
                    (void)list.Text();
                    break;
                default: {
                    const std::size_t count = list.Count();
                    // The order covers only counted lines; an empty last piece stays where it is
                    // in the model.
                    std::vector<std::uint32_t> order(count);
                    std::iota(order.begin(), order.end(), 0u);
                    std::shuffle(order.begin(), order.end(), rng);
                    list.reorder(order);
                    std::vector<std::string> moved = pieces;
                    for (std::size_t i = 0; i < count; ++i) {
                        // order[i] names the old line that lands at i.
                        moved[i] = pieces[order[i]];
                    }
                    pieces = moved;
                }
            }
            // Count leaves out an empty last piece, the final break.
            const std::size_t count = pieces.back().empty() ? pieces.size() - 1 : pieces.size();
            ASSERT_EQ(list.Count(), count) << "round " << round << " step " << step;
            // One past Count is read too and must be empty.
            for (std::size_t i = 0; i <= count; ++i) {
                ASSERT_EQ(list.Get(i), i < count ? pieces[i] : "");
            }
        }
        std::string text;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            text += (i ? "\r\n" : "") + pieces[i];
        }
        EXPECT_EQ(list.Text(), text) << "round " << round;
    }
}

TEST(LineListReorder, MovesTheCountedLinesAndKeepsTheFinalBreak) {
    struct Row {
        const char* name;
        std::string before;
        std::vector<std::uint32_t> order;
        std::string after;
    };
    // In the last row the moved empty line becomes the final break, so the list goes from three
    // counted lines to two.
    const Row rows[] = {
        {"without final break", "a\r\nb\r\nc", {2, 0, 1}, "c\r\na\r\nb"},
        {"with final break", "a\r\nb\r\n", {1, 0}, "b\r\na\r\n"},
        {"empty lines move too", "\r\nx\r\n", {1, 0}, "x\r\n\r\n"},
        {"the same order", "a\r\nb", {0, 1}, "a\r\nb"},
        {"an empty line put last reads as the final break", "a\r\n\r\nb", {2, 0, 1}, "b\r\na\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LineList list(row.before);
        const auto revision = list.revision();
        list.reorder(row.order);
        EXPECT_EQ(list.Text(), row.after);
        // Even the identity order changes the revision.
        EXPECT_NE(list.revision(), revision);
    }
}

TEST(LineListOffsets, HoldOffsetsPastFourGibibytes) {
    // The values straddle 2^32 and repeat one, so Offsets must keep 64-bit values, their order and
    // duplicates.
    constexpr std::uint64_t kG = std::uint64_t{1} << 32;
    const std::vector<std::uint64_t> values = {0,      7,          kG - 1,     kG,
                                               kG + 5, 4 * kG + 1, 4 * kG + 1, 9 * kG};
    Offsets offsets;
    for (const auto v : values) {
        offsets.push_back(v);
    }
    ASSERT_EQ(offsets.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(offsets[i], values[i]) << i;
    }
}

TEST(LineListInitial, EachListHoldsItsInitialContentBeforeLoading) {
    struct Row {
        const char* file;
        std::string_view initial;
        std::string text;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {data_files::kDictionary, data_files::kDictionaryInitial, "Memo1\r\n", {"Memo1"}},
        {data_files::kWordList, data_files::kWordListInitial, "Memo2\r\n", {"Memo2"}},
        {data_files::kScores, data_files::kScoresInitial, "\r\n", {""}},
        {data_files::kSettings, data_files::kSettingsInitial, "", {}},
        {data_files::kPhrases, data_files::kPhrasesInitial, "Fraz\r\n", {"Fraz"}},
        {data_files::kAdmins, data_files::kAdminsInitial, "Admins\r\n", {"Admins"}},
    };
    // The file name constants are pinned along with the initial contents; the scores list starts
    // as one empty line, the settings list as no line at all.
    const std::vector<std::string> names = {"slova.txt",    "spisok.txt", "scores.txt",
                                            "settings.txt", "Fraz.txt",   "Admins.txt"};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].file);
        EXPECT_EQ(rows[i].file, names[i]);
        const LineList list(rows[i].initial);
        EXPECT_EQ(list.Text(), rows[i].text);
        EXPECT_EQ(linesOf(list), rows[i].lines);
    }
}

TEST(LineListRevision, ChangesWithEveryChange) {
    struct Row {
        const char* name;
        std::function<void(LineList&)> change;
    };
    // In the last row the other list has made as many changes as the target, so a copied revision
    // could match; the assignment must still count as a change.
    const Row rows[] = {
        {"Put", [](LineList& l) { l.Put(0, "x"); }},
        {"Add", [](LineList& l) { l.Add("x"); }},
        {"SetText", [](LineList& l) { l.SetText("x"); }},
        {"move assignment of a new list", [](LineList& l) { l = LineList("x"); }},
        {"copy assignment from a list with the same revision",
         [](LineList& l) {
             LineList other("y");
             other.Put(0, "z");
             l = other;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The Put makes one change before the revision is taken, so each row starts past the
        // initial revision.
        LineList list("a\r\n");
        list.Put(0, "a");
        const auto before = list.revision();
        row.change(list);
        EXPECT_NE(list.revision(), before);
    }
}

TEST(LineListRevision, AMovedFromListIsAnEmptyListThatHasChanged) {
    // Construction moves into a local and copies that into target, so both paths end with the same
    // target and a moved-from source.
    for (const bool byAssignment : {false, true}) {
        SCOPED_TRACE(byAssignment ? "move assignment" : "move construction");
        LineList source("a\r\nb");
        const auto before = source.revision();
        LineList target("t");
        if (byAssignment) {
            target = std::move(source);
        } else {
            LineList moved(std::move(source));
            target = moved;
        }
        EXPECT_EQ(target.Text(), "a\r\nb");
        EXPECT_EQ(source.Text(), "");  // NOLINT(bugprone-use-after-move): the state is defined
        EXPECT_EQ(source.Count(), 0u);
        EXPECT_EQ(source.Get(0), "");
        // The moved-from list's revision changes too, so a holder of its old revision sees that
        // its contents went away.
        EXPECT_NE(source.revision(), before);
    }
}

TEST_F(LineListFiles, RevisionChangesWithLoadButNotWithReadsOrSave) {
    writeFile("f.txt", "a\r\n");
    LineList list;
    auto before = list.revision();
    list.Load("f.txt");
    EXPECT_NE(list.revision(), before);

    before = list.revision();
    (void)list.Count();
    (void)list.Get(0);
    (void)list.Text();
    // Save writes the text out but is not a change to the list.
    list.Save("g.txt");
    EXPECT_EQ(list.revision(), before);
}

// Files larger than one read, and a pipe, which has no size to read into at once.
TEST_F(LineListFiles, LoadReadsAWholeFileOfAnySizeAndAPipe) {
    std::string text;
    // Every thousandth line ends with a lone LF, so breaks of both kinds fall throughout the
    // 200000-byte file.
    for (int i = 0; text.size() < 200000; ++i) {
        text += "word" + std::to_string(i) + (i % 1000 == 0 ? "\n" : "\r\n");
    }
    writeFile("f.txt", text);
    LineList file;
    file.Load("f.txt");
    EXPECT_EQ(file.Text(), normaliseLineBreaks(text));

    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    // Opening a FIFO blocks until the other end is opened, so the writer runs on its own thread
    // while Load reads.
    std::thread writer([&text] { writeFile("pipe", text); });
    LineList pipe;
    pipe.Load("pipe");
    writer.join();
    EXPECT_EQ(pipe.Text(), normaliseLineBreaks(text));
}

TEST_F(LineListFiles, ACountDoesNotDependOnTheFinalBreak) {
    writeFile("with.txt", "a\r\nb\r\n");
    writeFile("without.txt", "a\r\nb");
    LineList with;
    LineList without;
    with.Load("with.txt");
    without.Load("without.txt");
    // The final break is not a counted line, so both count two.
    EXPECT_EQ(with.Count(), without.Count());
}

TEST_F(LineListFiles, SaveWritesTextByteForByte) {
    struct Row {
        const char* name;
        std::function<void(LineList&)> build;
        std::string file;
    };
    const Row rows[] = {
        {"loaded without final break, one Add",
         [](LineList& l) {
             writeFile("src.txt", "a\nb");
             l.Load("src.txt");
             l.Add("c");
         },
         "a\r\nb\r\nc"},
        {"Add on an empty list", [](LineList& l) { l.Add("x"); }, "x\r\n"},
        {"empty list", [](LineList&) {}, ""},
        // "слова\r\nкот\r\n"
        {"Cyrillic lines", [](LineList& l) { l.SetText("\xF1\xEB\xEE\xE2\xE0\n\xEA\xEE\xF2\n"); },
         "\xF1\xEB\xEE\xE2\xE0\r\n\xEA\xEE\xF2\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile("out.txt", std::string(10000, 'o'));  // a longer old file leaves nothing behind
        LineList list;
        row.build(list);
        list.Save("out.txt");
        EXPECT_EQ(readFile("out.txt"), row.file);
    }
}

// A save writes changed lines from where they wait, in chunks: across chunk borders, past
// lines longer than a chunk and with lines added, the file must be the text.
TEST_F(LineListFiles, ASaveOfChangedLinesWritesTheText) {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += "line " + std::to_string(i) + (i == 2500 ? std::string(70000, 'x') : "") + "\r\n";
    }
    for (const bool finalBreak : {true, false}) {
        SCOPED_TRACE(finalBreak);
        // Dropping the last two bytes removes the final break, so the save is tried both with and
        // without one.
        LineList list(finalBreak ? text : text.substr(0, text.size() - 2));
        list.Put(0, "first");
        list.Put(2500, std::string(80000, 'y'));
        list.Put(4999, "last");
        list.Add("added");
        list.Save("f.txt");
        EXPECT_EQ(readFile("f.txt"), list.Text());
        // The added line comes after the last loaded one, at index 5000.
        EXPECT_EQ(list.Get(5000), "added");
    }
}

TEST_F(LineListFiles, SaveReplacesTheFileWholeAndKeepsItsMode) {
    writeFile("f.txt", "old\r\n");
    fs::permissions("f.txt", fs::perms(0640));
    const int reader = ::open("f.txt", O_RDONLY);
    ASSERT_GE(reader, 0);

    LineList("new\r\n").Save("f.txt");

    EXPECT_EQ(readFile("f.txt"), "new\r\n");
    // 0640 differs from the 0644 that a new file would get here, so a kept mode shows.
    EXPECT_EQ(fs::status("f.txt").permissions(), fs::perms(0640));
    EXPECT_EQ(folderEntries(m_dir), std::vector<std::string>{"f.txt"}) << "no temporary file left";
    // A reader that had the old file open still sees it whole: the new one was renamed over it.
    char buffer[16] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer), "old\r\n");
    ::close(reader);
}

TEST_F(LineListFiles, SaveOfANewFileGivesTheUsualMode) {
    // umask 022 makes the expected 0644 independent of the runner's own mask, which is restored
    // right after.
    const mode_t mask = ::umask(022);
    LineList("x").Save("new.txt");
    ::umask(mask);
    EXPECT_EQ(fs::status("new.txt").permissions(), fs::perms(0644));
}

TEST_F(LineListFiles, LoadFailuresNameTheFullPathAndTheSystemError) {
    fs::create_directory("folder");
    struct Row {
        const char* name;
        std::string file;
        std::string message;
    };
    // Relative names appear in the message joined to the working folder, as a full path.
    const Row rows[] = {
        {"missing, relative name", "missing.txt",
         "Cannot open file \"" + (m_dir / "missing.txt").string() +
             "\". No such file or directory"},
        {"missing, absolute name", (m_dir / "none.txt").string(),
         "Cannot open file \"" + (m_dir / "none.txt").string() + "\". No such file or directory"},
        {"missing folder", "nofolder/a.txt",
         "Cannot open file \"" + (m_dir / "nofolder/a.txt").string() +
             "\". No such file or directory"},
        {"a folder", "folder",
         "Cannot open file \"" + (m_dir / "folder").string() + "\". Is a directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LineList list("kept\r\n");
        const auto revision = list.revision();
        EXPECT_EQ(failureOf([&] { list.Load(row.file); }), row.message);
        // A failed Load leaves text and revision as they were.
        EXPECT_EQ(list.Text(), "kept\r\n");
        EXPECT_EQ(list.revision(), revision);
    }
}

TEST_F(LineListFiles, AFolderNamedInCyrillicIsNamedInTheMessageAsOurText) {
    // The operator reads the message through the Windows-1251 boundary, not as UTF-8.
    fs::create_directory("\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0");  // "игра" in UTF-8
    fs::current_path(m_dir / "\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0");
    const std::string message = failureOf([] { LineList().Load("missing.txt"); });
    fs::current_path(m_dir);
    EXPECT_EQ(message, "Cannot open file \"" + m_dir.string() +
                           "/\xE8\xE3\xF0\xE0/missing.txt\". No such file or directory");
}

TEST_F(LineListFiles, LoadOfAnUnreadableFileFails) {
    writeFile("secret.txt", "x");
    fs::permissions("secret.txt", fs::perms(0600));
    const std::string path = (m_dir / "secret.txt").string();
    // Runs as nobody in a child, since root can read a 0600 file anyway; a failure to drop
    // privileges comes back as text that fails the comparison.
    const std::string message = inChild([&] {
        if (!becomeUnprivileged()) {
            return std::string("cannot drop privileges");
        }
        LineList list;
        return failureOf([&] { list.Load(path); });
    });
    EXPECT_EQ(message, "Cannot open file \"" + path + "\". Permission denied");
}

TEST_F(LineListFiles, SaveFailuresNameTheFullPathAndLeaveNothingBehind) {
    fs::create_directories("full/sub");
    writeFile("full/sub/x", "x");
    struct Row {
        const char* name;
        std::string file;
        std::string message;
    };
    // A folder that holds files must refuse the save with Is a directory and keep its content.
    const Row rows[] = {
        {"missing folder", "nofolder/a.txt",
         "Cannot create file \"" + (m_dir / "nofolder/a.txt").string() +
             "\". No such file or directory"},
        {"a folder holding files", "full",
         "Cannot create file \"" + (m_dir / "full").string() + "\". Is a directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const LineList list("x\r\n");
        EXPECT_EQ(failureOf([&] { list.Save(row.file); }), row.message);
        EXPECT_EQ(folderEntries(m_dir), std::vector<std::string>{"full"});
        EXPECT_EQ(folderEntries(m_dir / "full"), std::vector<std::string>{"sub"});
    }
}

TEST_F(LineListFiles, SaveIntoAnUnwritableFolderFailsToCreate) {
    fs::create_directory("locked");
    writeFile("locked/f.txt", "old");
    // 0555 keeps the folder readable but not writable, so nothing can be created beside the file
    // and the old content must stay.
    fs::permissions("locked", fs::perms(0555));
    const std::string path = (m_dir / "locked/f.txt").string();
    const std::string message = inChild([&] {
        if (!becomeUnprivileged()) {
            return std::string("cannot drop privileges");
        }
        return failureOf([&] { LineList("new").Save(path); });
    });
    EXPECT_EQ(message, "Cannot create file \"" + path + "\". Permission denied");
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(folderEntries(m_dir / "locked"), std::vector<std::string>{"f.txt"});
}

// The rename would replace a file that its owner made read-only; a save must not, just as
// creating it anew would not.
TEST_F(LineListFiles, SaveOverAFileThatCannotBeWrittenFailsToCreate) {
    // The folder is opened to everyone, so the only refusal can come from the file's own 0444
    // mode.
    fs::permissions(m_dir, fs::perms(0777));
    writeFile("readonly.txt", "old");
    fs::permissions("readonly.txt", fs::perms(0444));
    const std::string path = (m_dir / "readonly.txt").string();
    const std::string message = inChild([&] {
        if (!becomeUnprivileged()) {
            return std::string("cannot drop privileges");
        }
        return failureOf([&] { LineList("new").Save(path); });
    });
    EXPECT_EQ(message, "Cannot create file \"" + path + "\". Permission denied");
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(folderEntries(m_dir), std::vector<std::string>{"readonly.txt"});
}

TEST_F(LineListFiles, AShortWriteFailsAndLeavesTheOldFileWhole) {
    const std::string old = "old content\r\n";
    writeFile("f.txt", old);
    const std::string message = inChild([&] {
        // The disk "takes" only 100 bytes of any file.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return std::string("cannot limit the file size");
        }
        return failureOf([&] { LineList(std::string(1000, 'n')).Save("f.txt"); });
    });
    // This failure names no file, unlike the create and open failures.
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(readFile("f.txt"), old);
    // No temporary file may stay beside it either.
    EXPECT_EQ(folderEntries(m_dir), std::vector<std::string>{"f.txt"});
}

}  // namespace

namespace {

// ---- texts, links, owners and what a save leaves behind

// The operators read Russian: the system's own words must come through in their language and
// in our code page, whatever encoding the locale uses.
TEST_F(LineListFiles, SystemTextsComeInTheLocalesLanguageAsOurText) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* language = std::getenv("LANGUAGE");
    // LANGUAGE is cleared because it overrides the locale's language in translated messages; both
    // it and the locale are put back before any assertion.
    const std::string savedLanguage = language ? language : "";
    ::unsetenv("LANGUAGE");
    const bool russian = std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr;
    const std::string message = failureOf([] { LineList().Load("missing.txt"); });
    std::setlocale(LC_ALL, previous.c_str());
    if (language) {
        ::setenv("LANGUAGE", savedLanguage.c_str(), 1);
    }
    // The check comes after restoring, so a missing locale fails only this test.
    ASSERT_TRUE(russian) << "the ru_RU.UTF-8 locale is missing: run scripts/install-deps.sh";
    EXPECT_EQ(message, "Cannot open file \"" + (m_dir / "missing.txt").string() + "\". " +
                           cp("Нет такого файла или каталога"));
}

TEST_F(LineListFiles, ASaveThroughALinkWritesTheTargetAndKeepsTheLink) {
    fs::create_directory("real");
    struct Row {
        const char* name;
        std::function<void()> setUp;
        const char* saved;
        const char* target;
    };
    // Each row saves its own name as text, so reading the target shows which save reached it; the
    // chain row relies on a.txt from the row before.
    const Row rows[] = {
        {"a link", [] { fs::create_symlink("real/a.txt", "a.txt"); }, "a.txt", "real/a.txt"},
        {"a link to a link", [] { fs::create_symlink("a.txt", "chain.txt"); }, "chain.txt",
         "real/a.txt"},
        {"a link beside its target, named from its own folder",
         [] { fs::create_symlink("b.txt", "real/link.txt"); }, "real/link.txt", "real/b.txt"},
        {"a link to a file yet to be made", [] { fs::create_symlink("real/new.txt", "new.txt"); },
         "new.txt", "real/new.txt"},
    };
    writeFile("real/a.txt", "old");
    writeFile("real/b.txt", "old");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.setUp();
        LineList(std::string(row.name)).Save(row.saved);
        // The link must still be a link after the save, not a file renamed over it.
        EXPECT_TRUE(fs::is_symlink(row.saved));
        EXPECT_EQ(readFile(row.target), row.name);
    }
    EXPECT_EQ(folderEntries(m_dir),
              (std::vector<std::string>{"a.txt", "chain.txt", "new.txt", "real"}));
    EXPECT_EQ(folderEntries(m_dir / "real"),
              (std::vector<std::string>{"a.txt", "b.txt", "link.txt", "new.txt"}))
        << "no temporary file left";
}

TEST_F(LineListFiles, ASaveKeepsTheFilesOwnerAndGroup) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another owner";
    }
    writeFile("f.txt", "old");
    // The file is handed to another owner and group, which the save must carry over to its
    // replacement.
    ASSERT_EQ(::chown("f.txt", 65534, 65534), 0);
    fs::permissions("f.txt", fs::perms(0640));
    LineList("new").Save("f.txt");
    struct stat info {};
    ASSERT_EQ(::stat("f.txt", &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    // Masking with 07777 keeps the permission and special bits and leaves out the file type.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile("f.txt"), "new");
}

TEST(SaveLeftovers, OnlyTheNamesASaveGivesItsTemporaryFilesCount) {
    struct Row {
        const char* name;
        bool leftover;
    };
    // A leftover name is a dot, the target name with its case, ".saving-" and exactly six letters
    // or digits; any other length, character or tag does not count.
    const Row rows[] = {
        {".scores.txt.saving-Ab3xYz", true},   {".scores.txt.saving-000000", true},
        {"scores.txt.saving-Ab3xYz", false},   {".scores.txt.saving-Ab3xY", false},
        {".scores.txt.saving-Ab3xYz7", false}, {".scores.txt.saving-Ab-xYz", false},
        {".Scores.txt.saving-Ab3xYz", false},  {".scores.txt.tmp-Ab3xYz", false},
        {"scores.txt.tmp123456", false},       {"scores.txt", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(file_save::isLeftoverName(row.name, "scores.txt"), row.leftover);
    }
}

TEST_F(LineListFiles, LeftoversBesideTheTargetAreRemovedAndNothingElse) {
    fs::create_directory("real");
    fs::create_symlink("real/s.txt", "s.txt");
    writeFile("real/s.txt", "scores");
    writeFile("real/.s.txt.saving-a1B2c3", "cut short");
    writeFile("real/.s.txt.saving-a1B2c", "not ours");
    writeFile(".s.txt.saving-zzzzzz", "beside the link, not the target");
    writeFile("real/keep.txt", "kept");
    fs::create_directory("real/.s.txt.saving-folder");
    fs::create_symlink("keep.txt", "real/.s.txt.saving-link00");
    // Leftovers are looked for beside the link's target: the one beside the link stays, as do the
    // folder, the link and the name one character short.
    file_save::removeLeftovers("s.txt");
    EXPECT_EQ(folderEntries(m_dir / "real"),
              (std::vector<std::string>{".s.txt.saving-a1B2c", ".s.txt.saving-folder",
                                        ".s.txt.saving-link00", "keep.txt", "s.txt"}));
    EXPECT_EQ(folderEntries(m_dir),
              (std::vector<std::string>{".s.txt.saving-zzzzzz", "real", "s.txt"}));
    EXPECT_EQ(readFile("real/keep.txt"), "kept");
}

// A list read up to a zero byte lacks the rest of its file: saving it over that file, by
// any name, would lose the rest for good.
TEST_F(LineListFiles, AFileReadShortIsNeverSavedOver) {
    const std::string bytes("ab\r\ncd\0ef\r\n", 11);
    writeFile("f.txt", bytes);
    fs::create_symlink("f.txt", "link.txt");
    LineList list;
    list.Load("f.txt");
    // The zero byte sits at offset 6, after "ab\r\ncd"; shortFile records the full path of the
    // file read.
    ASSERT_EQ(list.shortAt(), 6u);
    EXPECT_EQ(list.shortFile(), (m_dir / "f.txt").string());
    list.Add("x");
    // The copy carries the mark, so it is refused just as the list is.
    const LineList copy = list;
    // Each name reaches the same file, through a link, a ./ or in full; the message names the path
    // as given, made absolute and normalised.
    const std::string names[] = {"f.txt", "link.txt", "./f.txt", (m_dir / "f.txt").string()};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        for (const LineList* l : {static_cast<const LineList*>(&list), &copy}) {
            EXPECT_EQ(failureOf([&] { l->Save(name); }),
                      "Not saving file \"" + (m_dir / name).lexically_normal().string() +
                          "\": it was read only up to the zero byte at offset 6, and saving "
                          "would lose the rest. Mend the file and restart the bot");
        }
        EXPECT_EQ(readFile("f.txt"), bytes);
    }
    // Any other file may still be written; the text ends without a final break, since the read
    // stopped at the zero byte.
    list.Save("other.txt");
    EXPECT_EQ(readFile("other.txt"), "ab\r\ncd\r\nx");

    writeFile("g.txt", "whole\r\n");
    // Loading a whole file clears the mark, so f.txt may be saved over again.
    list.Load("g.txt");
    EXPECT_EQ(list.shortAt(), std::nullopt);
    list.Save("f.txt");
    EXPECT_EQ(readFile("f.txt"), "whole\r\n") << "the list no longer holds the short file";
}

}  // namespace
