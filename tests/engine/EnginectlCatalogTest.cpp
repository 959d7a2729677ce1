// enginectl list and probe: rows and answers as JSON lines.
#include "engine/ArchiveEngine.h"
#include "support/EngineRecorder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

using namespace loomia;
using namespace loomia::test;

namespace {

// Each line the program printed, in order, without the progress reports; exitCode stays -1 when
// the pipe cannot be opened or the program did not end by exiting (killed by a signal).
struct Result {
    std::vector<std::string> lines;
    int exitCode;
};

// Runs enginectl with the given arguments and standard input; the lines
// without the runner's progress reports.
Result enginectl(const TempDir& dir, const std::vector<std::string>& arguments, const std::string& input) {
    // The pipe from popen only reads, so the standard input is written to a file first and
    // redirected into the command.
    writeFile(dir / "stdin.txt", input);
    // Every argument is wrapped in single quotes so that spaces and characters such as the umlauts
    // reach enginectl unchanged.
    std::string command = std::string("'") + LOOMIA_ENGINECTL + "'";
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
    command += " < '" + (dir / "stdin.txt").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    Result result{{}, -1};
    if (!pipe) {
        return result;
    }
    std::string text;
    char buffer[4096];
    // Reads until fread returns 0, whether at end of output or on an error.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    // WEXITSTATUS is only meaningful after a normal exit, so any other ending is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Splits on '\n': for "a\nb", find gives npos for the last line and substr takes the rest, so
    // both lines are kept; a trailing "\n" leaves no empty last line.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (!line.starts_with("{\"progress\":")) {
            result.lines.push_back(line);
        }
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return result;
}

class Enginectl : public testing::Test {
protected:
    // Builds a.zip with AES-256 under the password "richtig", holding the folder Ordner and the
    // file Grüße.txt of five bytes, packed from inside src so the stored names start at Ordner.
    void SetUp() override {
        writeFile(dir / "src/Ordner/Grüße.txt", "Hallo");
        ArchiveEngine maker(LOOMIA_TEST_RESOURCES);
        EngineRecorder quiet(maker);
        RunOptions options;
        options.cwd = dir / "src";
        options.capture = true;
        maker.run(maker.tool("7zz"),
                  {"a", "-tzip", "-mem=AES256", "-prichtig", "--", (dir / "a.zip").string(), "."}, options);
    }
    TempDir dir;
};

// Two entries (the folder and the file) give four lines: the count message, one row for each entry
// in archive order, and the closing ok line.
TEST_F(Enginectl, ListPrintsRowsThenTheCountLine) {
    const Result result = enginectl(dir, {"list", "--password-stdin", (dir / "a.zip").string()}, "richtig\n");
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.lines.size(), 4u);
    EXPECT_EQ(result.lines[0], "{\"emit\":\"2 Archiveinträge gelesen.\\n\"}");
    EXPECT_TRUE(result.lines[1].starts_with(
        R"({"row":{"id":"entry-0","path":"Ordner","dir":true,"size":null,"modified":")"))
        << result.lines[1];
    EXPECT_TRUE(result.lines[2].starts_with(
        R"({"row":{"id":"entry-1","path":"Ordner/Grüße.txt","dir":false,"size":5,"modified":")"))
        << result.lines[2];
    EXPECT_EQ(result.lines[3], R"({"ok":true})");
}

// With "falsch" then "richtig", the first ask has wasWrong false and a later one has it true, and
// the accepted password comes just before ok; with empty input the run stops with exit code 1 and
// the cancellation message.
TEST_F(Enginectl, ProbeAsksUntilAnAnswerFitsOrInputEnds) {
    const Result found = enginectl(dir, {"probe", (dir / "a.zip").string()}, "falsch\nrichtig\n");
    EXPECT_EQ(found.exitCode, 0);
    EXPECT_EQ(found.lines.front(), R"({"ask":{"wasWrong":false}})");
    EXPECT_NE(std::find(found.lines.begin(), found.lines.end(), R"({"ask":{"wasWrong":true}})"),
              found.lines.end());
    EXPECT_EQ(found.lines[found.lines.size() - 2], R"({"password":"richtig"})");
    EXPECT_EQ(found.lines.back(), R"({"ok":true})");

    const Result declined = enginectl(dir, {"probe", (dir / "a.zip").string()}, "");
    EXPECT_EQ(declined.exitCode, 1);
    EXPECT_EQ(declined.lines.back(),
              R"({"error":"Abgebrochen. Unvollständige Ausgabedateien können vorhanden sein."})");
}

} // namespace
