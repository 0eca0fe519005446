// The wordlist program itself on files in a temporary folder: what a user sees when an input
// is wrong.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cp1251.h"

namespace {

namespace fs = std::filesystem;

// status is the program's exit code, or -1 when it did not end by exiting; errors is everything it
// wrote to standard error.
struct Outcome {
    int status = -1;
    std::string errors;
};

class WordlistRun : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the template must be a writable array; each
        // test gets a fresh empty folder, removed with everything in it by TearDown.
        char name[] = "/tmp/wordlist-run-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Binary mode, so "\r\n" and Windows-1251 bytes reach the file exactly as given.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The child sends standard error to a file in the folder, moves into the folder so relative
    // names in the arguments resolve there, and runs the program; the parent waits, then reads
    // that file. Exit codes 126 (no chdir) and 127 (execv returned) stay apart from the program's
    // own 1 and 2.
    Outcome run(std::vector<std::string> args) const {
        const fs::path errors = dir / "stderr";
        const pid_t pid = fork();
        if (pid == 0) {
            // The path is absolute and opened before chdir; O_TRUNC empties what an earlier run in
            // the same test wrote.
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            if (chdir(dir.c_str()) != 0) {
                _exit(126);
            }
            // The program's path goes in as argv[0], as a shell would pass it.
            args.insert(args.begin(), WORDLIST_PATH);
            std::vector<char*> argv;
            for (auto& a : args) {
                // execv wants non-const char pointers, so they point into the strings' own
                // buffers, which live until execv.
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            execv(WORDLIST_PATH, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read("stderr")};
    }

    fs::path dir;
};

TEST_F(WordlistRun, TellsWhatIsWrongWithTheInputInOneLine) {
    write("slova.txt", cp(" кот \r\n ток \r\n кит \r\n"));
    write("spisok.txt", cp("кот\r\nток\r\n"));
    write("utf8.txt", " кот \r\n ток \r\n");
    // Lines of the shipped Fraz.txt: words between spaces, but no line of them alone.
    write("Fraz.txt", cp("Игра уже идёт! Составляйте слова из букв текущего слова.\r\n"
                         "Игра не идёт. Чтобы начать, напишите !старт\r\n"
                         " очк. — \r\n"
                         " начинает игру! Составляйте из букв слова другие существительные в "
                         "именительном падеже единственного числа.\r\n"));
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    // Three-letter words needing one sub-word each: with the dictionary below, "кот" and "ток"
    // count each other, "кит" counts none.
    const std::vector<std::string> small = {"--min-length", "3", "--max-length", "3",
                                            "--min-count",  "1", "--words-only", "--output",
                                            "out.txt"};
    // The shared options go first, so the file or extra option of each row comes last.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), small.begin(), small.end());
        return more;
    };
    // The last two rows skip the shared options: an unknown option or no dictionary ends with
    // status 2, a bad input with 1.
    const Row rows[] = {
        {"the word list given as the dictionary", with({"spisok.txt"}), 1,
         "spisok.txt holds no dictionary words"},
        {"the phrases given as the dictionary", with({"Fraz.txt"}), 1,
         "Fraz.txt holds no dictionary words: a dictionary has each word between two spaces, as "
         "slova.txt does (\" кот \"); a list of one word a line, as spisok.txt, or of phrases, "
         "as Fraz.txt, is none"},
        {"a UTF-8 dictionary", with({"utf8.txt"}), 1,
         "utf8.txt looks like UTF-8, but it is read as Windows-1251; convert it with: iconv -f "
         "UTF-8 -t CP1251 'utf8.txt'"},
        {"a UTF-8 familiar list", with({"--familiar", "utf8.txt", "slova.txt"}), 1,
         "utf8.txt looks like UTF-8"},
        {"nothing qualifies", with({"--min-count", "5", "slova.txt"}), 1,
         "lower --min-count or widen --min-length and --max-length (nothing written)"},
        {"an unknown option", {"slova.txt", "--fast"}, 2, "unknown option --fast; see --help"},
        {"no dictionary", {}, 2, "no dictionary given; see --help"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome r = run(row.args);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.errors.find("wordlist: "), 0u) << r.errors;
        EXPECT_NE(r.errors.find(row.says), std::string::npos) << r.errors;
        EXPECT_TRUE(r.errors.ends_with("\n")) << r.errors;
        // Exactly one line break, the final one: the whole message fits one line.
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
        // All rows share one folder, so an out.txt left by any row would fail every later one.
        EXPECT_FALSE(fs::exists(dir / "out.txt"));
    }
}

// "кот" and "ток" each fit the other's letters and are no piece of it; "кит" has no sub-word, so
// two of the three dictionary words are chosen and written one a line with "\r\n".
TEST_F(WordlistRun, WritesTheWordsThatQualify) {
    write("slova.txt", cp(" кот \r\n ток \r\n кит \r\n"));
    const Outcome r = run({"--min-length", "3", "--max-length", "3", "--min-count", "1",
                           "--words-only", "--output", "out.txt", "slova.txt"});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(read("out.txt"), cp("кот\r\nток\r\n"));
    EXPECT_NE(r.errors.find("wordlist: 3 dictionary words, 2 chosen"), std::string::npos)
        << r.errors;
}

}  // namespace
