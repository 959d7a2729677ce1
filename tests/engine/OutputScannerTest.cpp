// The runner's reading rules on exact chunks, without a process in between.
#include "engine/process/OutputScanner.h"
#include "support/EngineRecorder.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace loomia;
using loomia::test::EngineRecorder;

namespace {

// Pairs an engine with a recorder that keeps what the scanner reports to that engine. No tool is
// run here, so the engine's resource folder need not exist.
struct Scan {
    ArchiveEngine engine{"/nonexistent"};
    EngineRecorder recorder{engine};

    // Runs one scanner through the full order of start, every chunk, then finish, and returns its
    // captured output. Tests that need to look between steps drive an OutputScanner by hand
    // instead.
    std::string feed(std::initializer_list<std::string_view> chunks, bool capture = false,
                     std::optional<int> entryTotal = std::nullopt) {
        OutputScanner scanner(engine, capture, entryTotal);
        scanner.start();
        for (std::string_view chunk : chunks) {
            scanner.feed(chunk);
        }
        scanner.finish();
        return scanner.output();
    }
};

// Turns a braced list into a vector so it compares directly with the recorder's progress.
std::vector<std::optional<double>> fractions(std::initializer_list<std::optional<double>> values) {
    return values;
}

} // namespace

// Each case skips finish, so only feeding reports. Example: "1042%" yields 0.42, because only the
// last three digits before the sign are read. "250%" reports nothing, since values over 100 are
// dropped.
TEST(OutputScanner, PercentagesAcrossChunksAndTail) {
    struct Case {
        const char* title;
        std::vector<std::string_view> chunks;
        std::vector<std::optional<double>> expected; // after the initial none
    };
    // "tail reports again": the first chunk ends inside a line, and completing that line without a
    // new number repeats 0.42. "backspaced counter": 12% and 13% are each reported, because a
    // backspace ends a piece just as a line end does.
    const Case cases[] = {
        {"split by the chunk border", {"abc 4", "2%\n"}, {0.42}},
        {"only the last of a chunk", {"10% 20%\n30%\n"}, {0.30}},
        {"over 100 ignored", {"250%\n"}, {}},
        {"100 is 1.0", {"100%\n"}, {1.0}},
        {"four digits read as the last three", {"1042%\n"}, {0.42}},
        {"tail reports again", {"x 42%", "no number\n"}, {0.42, 0.42}},
        {"tail keeps only eight characters", {"42%abcdefgh", "\n"}, {0.42}},
        {"percent sign alone", {"%%\n5 %\n"}, {}},
        {"backspaced counter", {"12%\b\b\b", "13%"}, {0.12, 0.13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Scan scan;
        OutputScanner scanner(scan.engine, false, std::nullopt);
        scanner.start();
        for (std::string_view chunk : c.chunks) {
            scanner.feed(chunk);
        }
        // start itself reports one empty progress, so every expectation begins with nullopt before
        // the case's values.
        std::vector<std::optional<double>> expected{std::nullopt};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        ASSERT_EQ(scan.recorder.progress.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (expected[i]) {
                ASSERT_TRUE(scan.recorder.progress[i]);
                EXPECT_DOUBLE_EQ(*scan.recorder.progress[i], *expected[i]);
            } else {
                EXPECT_FALSE(scan.recorder.progress[i]);
            }
        }
    }
}

TEST(OutputScanner, LineSplitKeepsTerminators) {
    Scan scan;
    // Trace: "12%\b" is one piece; the two remaining backspaces are blank pieces and are dropped.
    // "13%a\r" joins across chunks, and its "\n" is dropped. "   \n" and "\b \b\b" hold only
    // blanks and backspaces, so they are dropped. "last" comes out at finish.
    scan.feed({"12%\b\b\b", "13%", "a\r\nb\rc\n", "   \n", "\b \b\b", "last"});
    EXPECT_EQ(scan.recorder.emitted, (std::vector<std::string>{"12%\b", "13%a\r", "b\r", "c\n", "last"}))
        << "lines of nothing but blanks, line ends and backspaces are not emitted; the unterminated rest is";
}

TEST(OutputScanner, CaptureKeepsLinesCutAcrossChunks) {
    Scan scan;
    // With capture on, the output is every chunk joined byte for byte, even a two-byte character
    // split across chunks, and nothing is emitted.
    EXPECT_EQ(scan.feed({"ab\ncd", "ef\ngh\b", "\xc3", "\xbc\n", "end"}, true),
              "ab\ncdef\ngh\b\xc3\xbc\nend");
    EXPECT_TRUE(scan.recorder.emitted.empty());
}

TEST(OutputScanner, CarriageReturnLineFeedGivesTwoPieces) {
    Scan scan;
    // "a\r\n" splits into "a\r" and "\n". The second piece is blank and is not emitted, yet the
    // captured text keeps both.
    const std::string captured = scan.feed({"a\r\n"}, true);
    EXPECT_EQ(captured, "a\r\n");
    Scan plain;
    plain.feed({"a\r\n"});
    EXPECT_EQ(plain.recorder.emitted, (std::vector<std::string>{"a\r"}));
}

TEST(OutputScanner, EntryLinesWithoutCounting) {
    Scan scan;
    // Without a total, lines led by "- ", "Extracting" or "Adding" after leading blanks count as
    // entries with done and total 0, and the leading blanks are trimmed. "-x" and "x not counted"
    // are not entries. All five lines are still emitted.
    scan.feed({"  - photo.jpg\n", "Extracting  a/b.txt     OK\n", "Adding  c\n", "-x\n", "x not counted\n"});
    EXPECT_EQ(scan.recorder.entries,
              (std::vector<EngineRecorder::Entry>{
                  {"- photo.jpg", 0, 0}, {"Extracting  a/b.txt     OK", 0, 0}, {"Adding  c", 0, 0}}));
    EXPECT_EQ(scan.recorder.emitted.size(), 5u);
}

TEST(OutputScanner, CountedEntries) {
    struct Case {
        int total;
        std::vector<double> fractions;
    };
    // With a total, each "x " line is an entry, and progress is done/total capped at 0.99. For
    // total 4 that gives 1/4=0.25, 0.5, 0.75, then 4/4 and later lines stay at 0.99. For total 0
    // every entry gives 0.99. Here start reports 0.0 rather than nullopt.
    const Case cases[] = {{0, {0.99, 0.99, 0.99, 0.99, 0.99, 0.99}},
                          {4, {0.25, 0.5, 0.75, 0.99, 0.99, 0.99}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        Scan scan;
        scan.feed({"x a\nx b\n", "x  c  \nx d\nx e\nx f\n"}, false, c.total);
        ASSERT_EQ(scan.recorder.progress.size(), 7u);
        EXPECT_EQ(scan.recorder.progress.front(), 0.0);
        for (std::size_t i = 0; i < c.fractions.size(); ++i) {
            EXPECT_DOUBLE_EQ(*scan.recorder.progress[i + 1], c.fractions[i]);
        }
        ASSERT_EQ(scan.recorder.entries.size(), 6u);
        // "x  c  " is trimmed to "c" and carries its running count 3 with the given total.
        EXPECT_EQ(scan.recorder.entries[2], (EngineRecorder::Entry{"c", 3, c.total}));
        EXPECT_EQ(scan.recorder.entries.back().done, 6);
    }
}

TEST(OutputScanner, CaptureCountsEntriesButNeverEmits) {
    Scan scan;
    // In counted mode only "x a" counts ("- b" does not), and capture still suppresses emitting.
    // The unterminated "tail" is captured but makes no entry.
    const std::string out = scan.feed({"x a\n", "- b\n", "tail"}, true, 2);
    EXPECT_EQ(out, "x a\n- b\ntail");
    EXPECT_TRUE(scan.recorder.emitted.empty());
    EXPECT_EQ(scan.recorder.entries, (std::vector<EngineRecorder::Entry>{{"a", 1, 2}}));
}

TEST(OutputScanner, OverflowWithoutLineEnds) {
    // These scanners skip start, so only the emitted pieces are checked.
    const std::string exact(65536, 'a');
    const std::string more(10, 'b');
    {
        // Exactly 65,536 bytes without a line end are held. The next chunk overflows the buffer,
        // so buffer and chunk come out as one piece, and the later tail is emitted at finish.
        SCOPED_TRACE("exactly 65,536 bytes stay buffered until more arrives");
        Scan scan;
        OutputScanner scanner(scan.engine, false, std::nullopt);
        scanner.feed(exact);
        EXPECT_TRUE(scan.recorder.emitted.empty());
        scanner.feed(more);
        ASSERT_EQ(scan.recorder.emitted.size(), 1u);
        EXPECT_EQ(scan.recorder.emitted[0], exact + more);
        scanner.feed("tail");
        scanner.finish();
        EXPECT_EQ(scan.recorder.emitted.back(), "tail");
    }
    {
        // When the chunk holds a line end, the piece ends there and the 10 bytes after it wait for
        // finish.
        SCOPED_TRACE("a line end in the chunk splits first, the rest is kept");
        Scan scan;
        scan.feed({exact + "\n" + more});
        EXPECT_EQ(scan.recorder.emitted, (std::vector<std::string>{exact + "\n", more}));
    }
    {
        // The overflow ends on a lone lead byte, which becomes EF BF BD. Its orphaned continuation
        // byte at the start of the next line becomes another.
        SCOPED_TRACE("overflow cuts a multi-byte character");
        Scan scan;
        OutputScanner scanner(scan.engine, false, std::nullopt);
        scanner.feed(std::string(65536, 'a') + "\xC3");
        scanner.feed("\xA4\n");
        ASSERT_EQ(scan.recorder.emitted.size(), 2u);
        EXPECT_EQ(scan.recorder.emitted[0], exact + "\xEF\xBF\xBD");
        EXPECT_EQ(scan.recorder.emitted[1], "\xEF\xBF\xBD\n");
    }
}

TEST(OutputScanner, InvalidUtf8IsRepaired) {
    Scan scan;
    // FC and DF are each replaced, and the truncated E2 82 at a line end becomes one replacement.
    // Progress: nullopt from start, 0.05 from "5%", then 0.05 again when the next line carries no
    // number.
    scan.feed({"gr\xFC\xDF 5%\n", "\xE2\x82\n"});
    EXPECT_EQ(scan.recorder.emitted,
              (std::vector<std::string>{"gr\xEF\xBF\xBD\xEF\xBF\xBD 5%\n", "\xEF\xBF\xBD\n"}));
    EXPECT_EQ(scan.recorder.progress, fractions({std::nullopt, 0.05, 0.05}));
}
