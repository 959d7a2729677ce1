/*
 * Checks how raw tool output is prepared for the job log. JobLog::clean drops banner and notice
 * lines, masks the password, and swaps tool and vendor names for German words that then pass
 * through translator.text. It also turns carriage returns into line ends, escapes controls and
 * translates line by line. The size tests feed repeated appends through one JobLog counter. Once
 * the log passes JobLog::limit, it must keep the heading plus the newest characters, and its
 * running count must match graphemeCount of the whole log. The grapheme helpers are tested on
 * their own, since both counts rest on them.
 */
#include "model/JobLog.h"
#include "model/Graphemes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace loomia;

namespace {

// A stand-in for the text table: the two tool-name words and one line.
JobLog::Translator translator(bool english) {
    // In German mode every word passes unchanged; in English mode only the two tool-name words are
    // mapped, and any other text is returned as given.
    return {.text = [english](std::string_view german) -> std::string {
                if (!english) {
                    return std::string(german);
                }
                return german == "Archivwerkzeug"     ? "Archive engine"
                       : german == "Werkzeuganbieter" ? "Engine provider"
                                                      : std::string(german);
            },
            .lines = [english](std::string_view text) -> std::string {
                std::string out(text);
                if (english) {
                    // The search restarts from the front after each replacement, which ends
                    // because "Cancelled." never contains the search text; 12 is the length of
                    // "Abgebrochen.".
                    for (auto pos = out.find("Abgebrochen."); pos != std::string::npos;
                         pos = out.find("Abgebrochen.")) {
                        out.replace(pos, 12, "Cancelled.");
                    }
                }
                return out;
            }};
}

// Defaults to no secret and German output, which is what most table cases and the fixture checks
// use.
std::string clean(std::string_view text, std::string_view secret = "", bool english = false) {
    return JobLog::clean(text, secret, translator(english));
}

} // namespace

TEST(JobLog, CleaningTable) {
    struct Case {
        const char* title;
        std::string in;
        std::string secret;
        bool english;
        std::string out;
    };
    // The password cases expect every occurrence masked, even inside a file name, always with four
    // bullets whatever the secret's length, and matched with exact letter case. Because each
    // carriage return becomes its own line end, "\r\n" yields two. A text that is only the
    // evaluation notice cleans to an empty string.
    const Case cases[] = {
        {"7-Zip banner dropped",
         "\n7-Zip (z) 26.02 (x64) : Copyright (c) 1999-2026 Igor Pavlov : 2026-06-25\n", "", false, "\n"},
        {"UNRAR banner dropped", "UNRAR 7.01 freeware      Copyright (c) 1993-2024 Alexander Roshal\nok\n",
         "", false, "ok\n"},
        {"lrzip banners dropped",
         "lrzip version 0.651\nCopyright (C) Con Kolivas 2006-2022\nBased on rzip Copyright (C) Andrew "
         "Tridgell "
         "1998-2003\n",
         "", false, "lrzip version 0.651\n"},
        {"other copyright lines pass", "Data Copyright by me\n", "", false, "Data Copyright by me\n"},
        {"7-Zip without copyright passes", "7-Zip is fine\n", "", false, "7-Zip is fine\n"},
        {"trial banner dropped", "Trial version             Type 'rar -?' for help\nAdding  a  OK\n", "",
         false, "Adding  a  OK\n"},
        {"tool name German", "Extracting from Unrar-Test.rar\n", "", false,
         "Extracting from Archivwerkzeug-Test.rar\n"},
        {"tool name English", "Extracting from Unrar-Test.rar by RARLAB\n", "", true,
         "Extracting from Archive engine-Test.rar by Engine provider\n"},
        {"password masked", "Wrong password geheim for geheim.zip\n", "geheim", false,
         "Wrong password \u2022\u2022\u2022\u2022 for \u2022\u2022\u2022\u2022.zip\n"},
        {"one-character password", "a-b\n", "a", false, "\u2022\u2022\u2022\u2022-b\n"},
        {"other letter case not masked", "GEHEIM\n", "geheim", false, "GEHEIM\n"},
        {"empty secret masks nothing", "x\n", "", false, "x\n"},
        {"password containing a tool name", "pw unrar1 used\n", "unrar1", false,
         "pw \u2022\u2022\u2022\u2022 used\n"},
        {"carriage returns become lines", "50%\r60%\r70%\n", "", false, "50%\n60%\n70%\n"},
        {"CR LF becomes two line ends", "a\r\nb\n", "", false, "a\n\nb\n"},
        {"backspaces removed", "12%\b\b\b13%\n", "", false, "12%13%\n"},
        {"notice only changes nothing", "Evaluation copy. Please register.\n", "", false, ""},
        {"translated line by line", "Abgebrochen.\n", "", true, "Cancelled.\n"},
        {"bidi override and controls escaped, lines and tabs kept",
         "x photo\u202Egnp.exe\n- a\tb\x1b[1m\u2066c\u2069\n", "", false,
         "x photo<U+202E>gnp.exe\n- a\tb<U+001B>[1m<U+2066>c<U+2069>\n"},
    };
    // The trace names the failing row, since all rows share one assertion.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(clean(c.in, c.secret, c.english), c.out);
    }
}

TEST(JobLog, EvaluationNoticeAlone) {
    EXPECT_EQ(JobLog::removeEvaluationNotice("Evaluation copy. Please register."), "");
    // The notice goes together with its surrounding spaces and its line break, so "a\n  notice
    // \nb" leaves "a\nb".
    EXPECT_EQ(JobLog::removeEvaluationNotice("a\n  Evaluation copy. Please register.  \nb"), "a\nb");
    EXPECT_EQ(JobLog::removeEvaluationNotice("unchanged\n"), "unchanged\n");
}

// The heading must survive every cut while the tail keeps the newest characters, counted as
// graphemes rather than bytes.
TEST(JobLog, SizeLimitKeepsHeaderAndLastCharacters) {
    const std::string heading = "Loomia      header\n\n";
    std::string log = heading;
    JobLog counter;
    counter.reset(log);
    // Lines of umlauts: two bytes each, one character each.
    const std::string line = std::string(48, 'x') + "\xC3\xA4\n"; // 50 characters
    std::string expectedTail;
    // Counting starts at the heading's length and the loop stops only after the total has passed
    // the limit, so at least one cut must have happened.
    std::size_t appended = graphemeCount(heading);
    while (appended <= JobLog::limit) {
        counter.append(log, line, heading);
        appended += 50;
    }
    ASSERT_TRUE(log.starts_with(heading));
    // After the cut the log holds exactly the heading plus JobLog::kept characters, not kept
    // bytes.
    EXPECT_EQ(graphemeCount(log), graphemeCount(heading) + JobLog::kept);
    EXPECT_EQ(counter.characters(), graphemeCount(log));
    // The newest appended line must be whole, so the cut falls before it and not inside it.
    EXPECT_TRUE(log.ends_with(line));
    // The cut lands on a character boundary.
    EXPECT_NE(static_cast<unsigned char>(log[heading.size()]) & 0xC0, 0x80u);
}

// Neighbouring pieces can merge into one character at their seam, so simply adding each piece's
// count would be too high; append must correct for joins and for cuts.
TEST(JobLog, RunningCountStaysExactAcrossCutsAndSeams) {
    const std::string heading = "Loomia      header\n\n";
    std::string log = heading;
    JobLog counter;
    counter.reset(log);
    // Pieces whose seams join: CR then LF, a letter then a combining mark,
    // emoji with modifiers and flags split over two appends.
    const std::string pieces[] = {"50%\r",
                                  "\n",
                                  "Datei e",
                                  "\xCC\x81.txt\n",
                                  "\xF0\x9F\x91\x8D",
                                  "\xF0\x9F\x8F\xBD ok\n",
                                  "\xF0\x9F\x87\xA9",
                                  "\xF0\x9F\x87\xAA\n",
                                  std::string(40, 'x') + "\n"};
    int cuts = 0;
    // The loop cycles through the pieces until three cuts have happened; a cut shows as the log
    // getting shorter after an append.
    for (std::size_t i = 0; cuts < 3; ++i) {
        const std::size_t before = log.size();
        counter.append(log, pieces[i % std::size(pieces)], heading);
        if (log.size() < before) {
            ++cuts;
            ASSERT_TRUE(log.starts_with(heading));
            // The count is checked right at each cut, where the trimmed front and the seam both
            // change it.
            ASSERT_EQ(counter.characters(), graphemeCount(log));
        }
    }
    EXPECT_EQ(counter.characters(), graphemeCount(log));
}

TEST(Graphemes, UserPerceivedCharacters) {
    struct Case {
        const char* text;
        std::size_t count;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\r\nb", 3},
        {"\xC3\xA4", 1},                         // precomposed ä
        {"a\xCC\x88", 1},                        // a + combining diaeresis
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1}, // thumbs up + skin tone
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1}, // flag DE
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xA9", 2},
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 1}, // man ZWJ woman
        {"\xE1\x84\x80\xE1\x85\xA1", 1},                     // Hangul L + V
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(graphemeCount(c.text), c.count);
    }
    // graphemeJoins is true when the last character of the left text and the first of the right
    // form one character. A line break, a lone CR before a letter, or a ZWJ before a plain letter
    // do not join.
    EXPECT_TRUE(graphemeJoins("a", "\xCC\x88x"));
    EXPECT_TRUE(graphemeJoins("a\r", "\nb"));
    EXPECT_FALSE(graphemeJoins("a\n", "b"));
    EXPECT_FALSE(graphemeJoins("\xF0\x9F\x87\xA9", "a"));
    EXPECT_FALSE(graphemeJoins("a\xE2\x80\x8D", "b"));
    EXPECT_FALSE(graphemeJoins("\r", "a"));
    // graphemeOffset gives the byte offset after n characters: the letter plus its two-byte mark
    // is one character, so an offset of 1 gives 3.
    EXPECT_EQ(graphemeOffset("a\xCC\x88"
                             "bc",
                             1),
              3u);
    // Asking past the end returns the text's full byte length instead of failing.
    EXPECT_EQ(graphemeOffset("ab", 5), 2u);
}

// Recorded tool output checks the banner rules against real text, not just table rows.
TEST(JobLog, RecordedBannersOfTheDebianTools) {
    // Banner lines go, everything else the tools said stays.
    const std::string sevenZip = loomia::test::readFile(LOOMIA_TEST_FIXTURES "/banners/7zz-26.02-add.txt");
    const std::string sevenClean = clean(sevenZip);
    EXPECT_EQ(sevenClean.find("Copyright"), std::string::npos);
    EXPECT_NE(sevenClean.find("64-bit locale=C.UTF-8"), std::string::npos);
    EXPECT_NE(sevenClean.find("Everything is Ok"), std::string::npos);

    const std::string lrzip =
        clean(loomia::test::readFile(LOOMIA_TEST_FIXTURES "/banners/lrzip-0.651-version.txt"));
    // From the version fixture, only version lines and an empty line are expected to remain.
    EXPECT_EQ(lrzip, "lrzip version 0.651\nlrzip version 0.651\n\n");
}
