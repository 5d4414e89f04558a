/*
 * Checks how INI settings text is parsed, changed and written back, first in memory and then
 * through files on disk. Read cases pass text to IniDocument::parse and ask get for one key, with
 * kNone standing in for a missing number. Write cases change a document with set or
 * IniChange::apply, compare text() byte for byte and often parse the result again, so that what
 * was written is also shown to be readable. File cases work in a TempDir and let the IniFile go
 * out of scope, or close it, before they look at the disk. Random cases use constant seeds, so a
 * failing round comes back on the next run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <random>

#include "store/settings.hpp"
#include "tests/support/fixture.hpp"

namespace tf {
namespace {

using test::TempDir;

// It has to compare equal to itself, so a NaN would not do here: EXPECT_EQ would fail on every
// missing value.
constexpr double kNone = -12345;  // a default that no case stores

// What a reader gets from a file's text, for one section and key.
struct ReadCase {
    const char* name;
    // A std::string and not a char pointer, because some cases hold zero bytes and give their
    // length explicitly; a pointer would end at the first zero.
    std::string text;
    const char* section;
    const char* key;
    double expected;
};

TEST(SettingsRead, ValidInput) {
    // Where two rules meet, the order in the file decides: 3x3=5 comes before 3X3=9, so asking for
    // 3X3 gives 5, although the second line has the exact spelling.
    const ReadCase cases[] = {
        {"plain", "[top]\none=2048\n", "top", "one", 2048},
        {"no final newline", "[top]\none=16", "top", "one", 16},
        {"spaces around", "  [ top ]  \n  one  =  7  \n", "top", "one", 7},
        {"negative and fraction", "[a]\nk=-2.5\n", "a", "k", -2.5},
        {"exponent", "[a]\nk=1e3\n", "a", "k", 1000},
        {"leading plus", "[a]\nk=+3\n", "a", "k", 3},
        {"byte order mark", "\xEF\xBB\xBF[type]\ntype=2\n", "type", "type", 2},
        {"CRLF line ends", "[type]\r\ntype=1\r\nplay=3\r\n", "type", "play", 3},
        {"key names in any case", "[TOP]\n3x3=5\n3X3=9\n", "top", "3X3", 5},
        {"same key in two sections", "[top]\none=1\n[gold]\none=50\n", "gold", "one", 50},
        {"section opened twice", "[top]\none=1\n[gold]\n[top]\nthree=3\n", "top", "three", 3},
        {"duplicate key: the first counts", "[a]\nk=1\nk=2\n", "a", "k", 1},
        {"comment lines", "; note\n# note\n[a]\n;k=5\nk=6\n", "a", "k", 6},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // get returns an empty optional when there is no usable number; value_or turns that into
        // kNone, so a failure prints two plain numbers.
        EXPECT_EQ(IniDocument::parse(c.text).get(c.section, c.key).value_or(kNone), c.expected);
    }
}

// Damage of any kind reads as no value, not as 0 or as the part that could be parsed: 12abc is not
// 12, and 1e999, which is beyond a double, is not infinity. A zero byte followed by more text
// spoils the number too, while the hand-edited cases below accept zero bytes that only trail it.
TEST(SettingsRead, MissingOrDamagedGivesTheDefault) {
    const ReadCase cases[] = {
        {"empty file", "", "top", "one", kNone},
        {"no such section", "[top]\none=1\n", "play", "one", kNone},
        {"no such key", "[top]\none=1\n", "top", "two", kNone},
        {"key before any section", "one=1\n[top]\n", "top", "one", kNone},
        {"not a number", "[a]\nk=lots\n", "a", "k", kNone},
        {"number with junk", "[a]\nk=12abc\n", "a", "k", kNone},
        {"empty value", "[a]\nk=\n", "a", "k", kNone},
        {"not a number: nan", "[a]\nk=nan\n", "a", "k", kNone},
        {"infinity", "[a]\nk=inf\n", "a", "k", kNone},
        {"out of range", "[a]\nk=1e999\n", "a", "k", kNone},
        {"line without =", "[a]\nk 5\n", "a", "k", kNone},
        {"unclosed header", "[a\nk=5\n", "a", "k", kNone},
        {"NUL inside", std::string("[a]\nk=5\0junk\n", 13), "a", "k", kNone},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IniDocument::parse(c.text).get(c.section, c.key).value_or(kNone), c.expected);
    }
}

// Values a player edited by hand read as the number they show.
TEST(SettingsRead, HandEditedValuesReadAsTheirNumber) {
    // A comment sign ends the value even without a space before it, and one matching pair of
    // quotes is taken off together with the spaces inside it. So \" +77 \"  ; x comes down to +77,
    // which reads as 77.
    const ReadCase cases[] = {
        {"inline comment", "[gold]\none=77 ; my coins\n", "gold", "one", 77},
        {"inline comment, no space", "[gold]\none=77;mine\n", "gold", "one", 77},
        {"hash comment", "[gold]\none = 77 # mine\n", "gold", "one", 77},
        {"double quotes", "[gold]\none=\"77\"\n", "gold", "one", 77},
        {"single quotes", "[gold]\none='77'\n", "gold", "one", 77},
        {"quotes, spaces and a comment", "[gold]\none =  \" +77 \"  ; x\n", "gold", "one", 77},
        {"tabs", "[gold]\none\t=\t77\t\n", "gold", "one", 77},
        // Zero bytes after the last value, as a crash leaves on some file systems.
        {"NUL after the number", std::string("[top]\n3X3=5\0\n", 12), "top", "3X3", 5},
        {"NULs to the end", std::string("[gold]\none=77\0\0\0\0", 15), "gold", "one", 77},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IniDocument::parse(c.text).get(c.section, c.key).value_or(kNone), c.expected);
    }
    // Still no number: which number was meant is a guess.
    const ReadCase none[] = {
        {"thousands separator", "[top]\n3X3=5,000\n", "top", "3X3", kNone},
        {"words after the number", "[gold]\none=77 coins\n", "gold", "one", kNone},
        {"unmatched quote", "[gold]\none=\"77\n", "gold", "one", kNone},
        {"mixed quotes", "[gold]\none=\"77'\n", "gold", "one", kNone},
        {"only a comment", "[gold]\none=;77\n", "gold", "one", kNone},
        {"two numbers", "[gold]\none=7 7\n", "gold", "one", kNone},
    };
    // Each of these must stay without a value. Reading 5,000 as 5, for instance, would let a later
    // raise to 464 replace a score that was meant to be higher.
    for (const ReadCase& c : none) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IniDocument::parse(c.text).get(c.section, c.key).value_or(kNone), c.expected);
    }
}

// Puts the mark FF FE first, then each character as its own byte and a zero byte, so [ becomes 5B
// 00. This holds for ASCII input only, since the high byte is always zero.
std::string utf16le(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// The same ASCII text in a wide encoding: 2 or 4 bytes a character, with
// the byte order mark when mark is set.
std::string wide(std::string_view ascii, int width, bool big, bool mark) {
    std::string out;
    const auto put = [&](char32_t c) {
        // Picks the bytes of c by shifting: big-endian starts at the highest byte, little-endian
        // at the lowest. With width 2 the mark 0xFEFF becomes FE FF when big is set (shifts 8, 0)
        // and FF FE when it is not (shifts 0, 8).
        for (int k = 0; k < width; ++k) out += static_cast<char>((c >> (8 * (big ? width - 1 - k : k))) & 0xFF);
    };
    if (mark) put(0xFEFF);
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended into a huge
    // char32_t where char is signed.
    for (char c : ascii) put(static_cast<unsigned char>(c));
    return out;
}

// Wide files with or without their mark are read as text and written back
// in their own encoding, so no file ever mixes two.
TEST(SettingsRead, WideEncodingsWithOrWithoutTheirMarkAreReadAndKept) {
    // Runs all eight combinations of width, byte order and mark; the trace message tells which one
    // failed.
    for (int width : {2, 4})
        for (bool big : {false, true})
            for (bool mark : {true, false}) {
                SCOPED_TRACE(std::string(width == 2 ? "UTF-16" : "UTF-32") + (big ? " BE" : " LE") +
                             (mark ? " with its mark" : " without a mark"));
                const std::string before = wide("; mine\r\n[gold]\r\none=7\r\n", width, big, mark);
                IniDocument doc = IniDocument::parse(before);
                EXPECT_EQ(doc.get("gold", "one"), 7);
                // Covers both ways to write: an existing number changed in place, 7 + 1 = 8, and
                // then a new section and key added at the end.
                IniChange{IniChange::Kind::Add, "gold", "one", 1}.apply(doc);
                doc.set("top", "one", 9);
                // Compares every byte, so the added lines must have the same width and byte order
                // as the old ones and take over their CRLF ends, and a mark must neither appear
                // nor vanish.
                EXPECT_EQ(doc.text(), wide("; mine\r\n[gold]\r\none=8\r\n[top]\r\none=9\r\n", width, big, mark));
            }
    // Zero bytes that only a write's line end would complete into the look of
    // a wide file: read as UTF-8 before the write and after it.
    IniDocument short_one = IniDocument::parse(std::string("\0@\0", 3));
    // The text is the three bytes 00 40 00. Ending that line with 0A before the new section makes
    // 00 40 00 0A, which is also @ and a line feed in big-endian UTF-16.
    short_one.set("top", "one", 5);
    // The length 16 is needed because of the zero bytes: 3 old bytes, the added line end, and 12
    // bytes for the section and key lines.
    EXPECT_EQ(short_one.text(), std::string("\0@\0\n[top]\none=5\n", 16));
    EXPECT_EQ(IniDocument::parse(short_one.text()).get("top", "one"), 5);
    // A UTF-32 character beyond what Unicode holds reads as a replacement, and
    // the line around it keeps its meaning.
    std::string odd = wide("[a]\nk=5\nj=", 4, false, true) + std::string("\x00\x00\x00\x7F", 4) + wide("\n", 4, false, false);
    // In little-endian order the bytes 00 00 00 7F are 0x7F000000, far above the Unicode limit of
    // 0x10FFFF. Only the first piece carries a mark, so the joined text has just the one at its
    // start.
    EXPECT_EQ(IniDocument::parse(odd).get("a", "k"), 5);
}

// Files edited by hand on other systems read as the player sees them.
TEST(SettingsRead, LineEndsEncodingsAndCaseAsAnEditorWrites) {
    // In the big-endian text the digit 5 is spelled \x35, because a plain 5 right after \0 would
    // be taken into the octal escape \05. The last case narrows the rule for duplicates: the first
    // line that holds a number counts, so abc is passed over and 900 is read.
    const ReadCase cases[] = {
        {"CR line ends", "[top]\r3X3=900\r[gold]\rone=7\r", "gold", "one", 7},
        {"CR line ends, first section", "[top]\r3X3=900\r[gold]\rone=7\r", "top", "3X3", 900},
        {"mixed line ends", "[top]\r\none=1\rtwo=2\nthree=3\r\n", "top", "three", 3},
        {"UTF-16 little-endian", utf16le("[gold]\r\none=7\r\n"), "gold", "one", 7},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0[\0a\0]\0\n\0k\0=\0\x35\0\n", 18), "a", "k", 5},
        {"section in capitals", "[TOP]\n3X3=900\n", "top", "3X3", 900},
        {"key in small letters", "[top]\n3x3=900\n", "top", "3X3", 900},
        {"first line holding a number", "[top]\n3X3=abc\n3X3=900\n", "top", "3X3", 900},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IniDocument::parse(c.text).get(c.section, c.key).value_or(kNone), c.expected);
    }
}

TEST(SettingsWrite, WritesBackInTheFilesOwnFormAndNoDuplicateShadowsTheValue) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;  // after raising [top] 3X3 to 950
    };
    // When a key has several lines, one live line remains: the first with a number is rewritten
    // where it stands and the others become comments. If none holds a number, the first is
    // commented out and the new line goes right below it.
    const Case cases[] = {
        {"CR line ends", "[top]\r3X3=900\r", "[top]\r3X3=950\r"},
        {"UTF-16", utf16le("[top]\r\n3X3=900\r\n"), utf16le("[top]\r\n3X3=950\r\n")},
        {"any case", "[TOP]\n3x3=900\n", "[TOP]\n3x3=950\n"},
        {"a new key in a section in capitals", "[TOP]\none=1\n", "[TOP]\none=1\n3X3=950\n"},
        {"the numbered line is written, the others commented out", "[top]\n3X3=abc\n3X3=900\n3x3=5\n",
         "[top]\n; 3X3=abc\n3X3=950\n; 3x3=5\n"},
        {"no line with a number", "[top]\n3X3=abc\n3X3=5,000\n", "[top]\n; 3X3=abc\n3X3=950\n; 3X3=5,000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniDocument doc = IniDocument::parse(c.before);
        // Raise writes the value only if it is above the number held, here 950 over 900, or if the
        // key has no number at all.
        IniChange{IniChange::Kind::Raise, "top", "3X3", 950}.apply(doc);
        EXPECT_EQ(doc.text(), c.after);
        EXPECT_EQ(IniDocument::parse(doc.text()).get("top", "3X3"), 950);
    }
    // What the game writes lower than a hand-edited duplicate never shadows it.
    IniDocument doc = IniDocument::parse("[top]\n3X3=abc\n3X3=900\n");
    // The comparison must be with 900, the number a reader gets, and not with the abc line. Taking
    // the key as empty because of its first line would write 464 and lose the higher score.
    IniChange{IniChange::Kind::Raise, "top", "3X3", 464}.apply(doc);
    EXPECT_EQ(IniDocument::parse(doc.text()).get("top", "3X3"), 900);
    // Coins in a CR-only file add to what it holds.
    IniDocument coins = IniDocument::parse("[top]\r3X3=900\r[gold]\rone=7\r");
    IniChange{IniChange::Kind::Add, "gold", "one", 1}.apply(coins);
    EXPECT_EQ(coins.text(), "[top]\r3X3=900\r[gold]\rone=8\r");
}

// Writing a key the player edited keeps what the player wrote: the comment
// beside the number, or the whole old line as a comment when it held no number.
TEST(SettingsWrite, KeepsWhatThePlayerWroteOnTheLine) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;  // after writing 52 to [gold] one
    };
    // Only the digits between quotes, spaces and comment are replaced when the line holds a
    // number. Without one, the old line is kept whole behind a comment sign, its own comment
    // included, and the new line follows inside the same section.
    const Case cases[] = {
        {"inline comment", "[gold]\none=77 ; my coins\n", "[gold]\none=52 ; my coins\n"},
        {"quotes and spaces", "[gold]\n one = \"77\" \n", "[gold]\n one = \"52\" \n"},
        {"no number", "[gold]\none=5,000\n", "[gold]\n; one=5,000\none=52\n"},
        {"NUL after the number", std::string("[gold]\none=5\0\n", 14), std::string("[gold]\none=52\0\n", 15)},
        {"no number, with a comment", "[gold]\none = lots ; ask me\n[top]\n",
         "[gold]\n; one = lots ; ask me\none=52\n[top]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniDocument doc = IniDocument::parse(c.before);
        doc.set("gold", "one", 52);
        EXPECT_EQ(doc.text(), c.after);
        // Written again, the number changes and the kept line stays once.
        IniDocument again = IniDocument::parse(doc.text());
        EXPECT_EQ(again.get("gold", "one"), 52);
        again.set("gold", "one", 53);
        EXPECT_EQ(IniDocument::parse(again.text()).get("gold", "one"), 53);
        // 52 and 53 have the same number of digits, so an equal size shows that the second write
        // neither repeated the commented line nor added another one.
        EXPECT_EQ(again.text().size(), c.after.size());
    }
    // A line that holds no number stays as it is when another key is written.
    TempDir dir;
    dir.write("top.ini", "[top]\n3X3=5,000\n");
    // The temporary IniFile is destroyed at the end of this statement, so its write is on disk
    // when the next line reads the file.
    IniFile(dir.path() / "top.ini").write("top", "one", 8);
    EXPECT_EQ(dir.read("top.ini"), "[top]\n3X3=5,000\none=8\n");
}

// Whole values as plain digits, whatever their size; others exactly.
TEST(SettingsWrite, WholeValuesArePlainDigits) {
    // Covers values where common number formatting would switch to an exponent, such as 1e6 and
    // 1e21. Negative zero keeps its sign, and 1e-7 shows that the exponent form remains for small
    // fractions.
    const std::pair<double, const char*> cases[] = {
        {100000, "100000"},
        {1e6, "1000000"},
        {123456789012345.0, "123456789012345"},
        {9007199254740992.0, "9007199254740992"},
        {1e21, "1000000000000000000000"},
        {-3000, "-3000"},
        {-0.0, "-0"},
        {0.5, "0.5"},
        {1e-7, "1e-07"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        // Starts from an empty document, so set has to create both the section and the key.
        IniDocument doc;
        doc.set("top", "one", value);
        EXPECT_EQ(doc.text(), std::string("[top]\none=") + text + "\n");
        EXPECT_EQ(IniDocument::parse(doc.text()).get("top", "one"), value);
    }
}

// Counts beyond a double's 53 bits: an add or a raise on the file's number
// is exact, and one too large to count exactly is left as it is.
TEST(SettingsWrite, WholeCountsStayExactAtAnySize) {
    struct Case {
        const char* name;
        // Kept as text, because a double cannot hold numbers such as 2^64 + 1 and would round them
        // before the test begins.
        const char* held;
        IniChange::Kind kind;
        double value;
        const char* after;  // the number written; nullptr: the line stays
        // What apply returns. A raise that finds a high enough number leaves the line alone and
        // still returns true; false means that the add could not be counted exactly.
        bool applied = true;
    };
    // The limit lies between 38 and 39 digits in the number held: 38 nines plus one is still
    // written, as 1 and 38 zeros, while 39 nines are refused. A number below 0 is taken as 0
    // before the add, so its size does not matter: -1e300 plus one gives 1. The raise to 2^53
    // leaves 2^53 + 1 in place, although both are the same value as doubles.
    const Case cases[] = {
        {"2^64 + 1, plus one", "18446744073709551617", IniChange::Kind::Add, 1, "18446744073709551618"},
        {"2^53 + 1, plus one", "9007199254740993", IniChange::Kind::Add, 1, "9007199254740994"},
        {"2^53 + 1, plus none", "9007199254740993", IniChange::Kind::Add, 0, "9007199254740993"},
        {"quoted, with a comment", "\"18446744073709551617\" ; mine", IniChange::Kind::Add, 2,
         "\"18446744073709551619\" ; mine"},
        {"in exponent form", "1e20", IniChange::Kind::Add, 1, "100000000000000000001"},
        {"below 0 counts as 0", "-18446744073709551617", IniChange::Kind::Add, 3, "3"},
        {"38 digits", "99999999999999999999999999999999999999", IniChange::Kind::Add, 1,
         "100000000000000000000000000000000000000"},
        {"39 digits", "999999999999999999999999999999999999999", IniChange::Kind::Add, 1, nullptr, false},
        {"far too large", "1e300", IniChange::Kind::Add, 1, nullptr, false},
        {"39 digits below 0 count as 0", "-999999999999999999999999999999999999999", IniChange::Kind::Add, 2, "2"},
        {"far below 0 counts as 0", "-1e300", IniChange::Kind::Add, 1, "1"},
        {"not whole", "2.5", IniChange::Kind::Add, 1, "3.5"},
        {"raise below, reads as the same double", "9007199254740993", IniChange::Kind::Raise, 9007199254740992.0,
         nullptr},
        {"raise above", "9007199254740993", IniChange::Kind::Raise, 9007199254740994.0, "9007199254740994"},
        {"raise below 39 digits", "999999999999999999999999999999999999999", IniChange::Kind::Raise, 5e20, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = std::string("[gold]\none=") + c.held + "\n";
        IniDocument doc = IniDocument::parse(before);
        const IniChange change{c.kind, "gold", "one", c.value};
        EXPECT_EQ(change.apply(doc), c.applied);
        // Without an expected number the text must equal the input exactly, so a refused add may
        // not even reformat the line.
        EXPECT_EQ(doc.text(), c.after ? std::string("[gold]\none=") + c.after + "\n" : before);
    }
    // Through a store, the count too large is named once and left as it is.
    TempDir dir;
    dir.write("top.ini", "[gold]\none=" + std::string(50, '9') + "\n");
    std::vector<std::string> said;
    SettingsOptions o;
    // The callback holds a reference to said, which is declared before the store and therefore
    // outlives it, even if a report came during the store's destruction.
    o.report = [&](const std::string& m) { said.push_back(m); };
    SettingsStore store(dir.path(), o);
    // add returns the number as it stands, not increased. Fifty nines and 1e50 round to the same
    // double, so the comparison can be exact.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(store.open("top.ini").add("gold", "one", 1), 1e50);
    EXPECT_EQ(dir.read("top.ini"), "[gold]\none=" + std::string(50, '9') + "\n");
    // An ASSERT, because the next line reads said[0], which must not happen on an empty vector.
    // Three refused adds give a single report.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("too large"), std::string::npos) << said[0];
    // A refused count concerns that one key only and must not make the store stop saving.
    EXPECT_TRUE(store.saving());
}

// Folded changes give what the changes one by one give, from any start.
TEST(SettingsWrite, FoldedChangesGiveTheSameFile) {
    // The starts cover no key, a positive number, a negative one, a line without a number, and a
    // number that small raises do not reach.
    const char* const starts[] = {"", "[k]\nv=5\n", "[k]\nv=-7\n", "[k]\nv=abc\n", "[k]\nv=1000\n"};
    std::mt19937 gen(11);
    for (int round = 0; round < 3000; ++round) {
        std::vector<IniChange> changes;
        const int n = 1 + static_cast<int>(gen() % 12);
        for (int i = 0; i < n; ++i) {
            // Draws a kind as a number from 0 to 2, so the enum's kinds must keep those values.
            const auto kind = static_cast<IniChange::Kind>(gen() % 3);
            // Gives whole values from -15 to 25. The cast to int comes before the subtraction,
            // because gen() is unsigned and 3 - 15 would wrap to a huge number.
            const double value = static_cast<double>(static_cast<int>(gen() % 41) - 15);
            changes.push_back({kind, "k", gen() % 4 ? "v" : "w", value});
        }
        const std::vector<IniChange> folded = fold_changes(changes);
        // Up to twelve changes on two keys go in and at most six may come out, so folding must
        // really shorten long lists and not just pass them on.
        EXPECT_LE(folded.size(), 6u);
        for (const char* start : starts) {
            // The copy is taken before any change is applied, so both documents start from the
            // same state.
            IniDocument one_by_one = IniDocument::parse(start), at_once = one_by_one;
            for (const IniChange& c : changes) c.apply(one_by_one);
            for (const IniChange& c : folded) c.apply(at_once);
            // Compares the optionals themselves, so a key that is missing on one side only is a
            // failure too.
            for (const char* key : {"v", "w"})
                ASSERT_EQ(one_by_one.get("k", key), at_once.get("k", key)) << "round " << round << " from " << start;
        }
    }
}

TEST(SettingsRead, GarbageNeverCrashes) {
    std::mt19937 gen(5);
    for (int round = 0; round < 200; ++round) {
        std::string text(static_cast<std::size_t>(gen() % 400), '\0');
        // The literal has 19 characters, and index 19 is its closing zero byte, so the garbage
        // holds zeros as well as brackets, line ends, comment signs and pieces of a byte order
        // mark.
        for (char& ch : text) ch = "[]=\n\r ;#ak0.9-e\xEF\xBB\xBF\x01"[gen() % 20];
        IniDocument doc = IniDocument::parse(text);
        (void)doc.get("a", "k");
        doc.set("a", "k", 4);
        // Whatever the garbage held, earlier k lines and broken headers included, a value just set
        // must be the one that a fresh parse finds.
        EXPECT_EQ(IniDocument::parse(doc.text()).get("a", "k"), 4) << text;
    }
    // A megabyte on one line, then a real key.
    std::string big = "[a]\nj=" + std::string(1 << 20, '7') + "x\nk=3\n";
    IniDocument doc = IniDocument::parse(big);
    // The long line has an x behind its digits, so j has no value, and the key after it must still
    // be found.
    EXPECT_EQ(doc.get("a", "k"), 3);
    EXPECT_EQ(doc.get("a", "j"), std::nullopt);
}

TEST(SettingsWrite, EveryValueReadsBackExactly) {
    // Includes the smallest and largest positive doubles. The literal 9007199254740993.0 is itself
    // rounded to 2^53, so it tests that double. The closing 0 matters: all values go to the same
    // key in turn, and the check after the loop expects the file to end with one=0.
    const double values[] = {0, 1, 2, 4096, 100000, 123456789012345.0, 9007199254740993.0, -2, 0.1, 1.0 / 3,
                             -0.0, 1e-300, 4.9e-324, 1.7976931348623157e308, 0};
    TempDir dir;
    for (double v : values) {
        SCOPED_TRACE(v);
        {
            // The inner scope ends this IniFile before the next one opens, so the value comes back
            // from the disk and not from the writer's memory.
            IniFile f(dir.path() / "top.ini");
            f.write("top", "one", v);
        }
        IniFile f(dir.path() / "top.ini");
        const double back = f.read("top", "one", kNone);
        EXPECT_EQ(back, v);
        // EXPECT_EQ takes 0 and -0.0 as equal, so the sign needs its own check.
        EXPECT_EQ(std::signbit(back), std::signbit(v));
    }
    // Whole numbers are stored as plain digits.
    EXPECT_EQ(dir.read("top.ini"), "[top]\none=0\n");
}

TEST(SettingsWrite, KeepsEveryOtherKeySectionAndLine) {
    TempDir dir;
    const std::string before =
        "; coins and scores\n[top]\none=512\n3X3=64\n\n[gold]\none=10\nweird line\n[play]\nfive=8\n";
    dir.write("top.ini", before);
    {
        IniFile f(dir.path() / "top.ini");
        f.write("gold", "one", 25);     // existing key
        f.write("top", "two", 3);       // new key in an existing section
        f.write("music", "bgm", 4);     // new section
    }
    // The new key goes directly below the last key of its section, before the blank line that
    // separates it from [gold]. The new section goes to the end of the file.
    EXPECT_EQ(dir.read("top.ini"),
              "; coins and scores\n[top]\none=512\n3X3=64\ntwo=3\n\n[gold]\none=25\nweird line\n[play]\nfive=8\n"
              "[music]\nbgm=4\n");
}

TEST(SettingsWrite, KeepsTheByteOrderMarkSoNoOtherKeyChangesMeaning) {
    // A second mark makes the header behind it unreadable; dropping the first
    // on rewrite would suddenly make it readable.
    const std::string before = "\xEF\xBB\xBF\xEF\xBB\xBF[type]\ntype=2\n";
    IniDocument doc = IniDocument::parse(before);
    // The first mark is taken as the file's own. The second stays part of the header line, so no
    // section opens and type has none to belong to.
    EXPECT_EQ(doc.get("type", "type"), std::nullopt);
    doc.set("top", "one", 1);
    EXPECT_EQ(doc.text(), before + "[top]\none=1\n");
    EXPECT_EQ(IniDocument::parse(doc.text()).get("type", "type"), std::nullopt);
}

TEST(SettingsWrite, KeepsCrlfAndWhatCouldNotBeRead) {
    TempDir dir;
    dir.write("type.ini", "[type]\r\ntype=zz\r\ntype1=2\r\n");
    {
        IniFile f(dir.path() / "type.ini");
        EXPECT_EQ(f.read("type", "type", 0), 0);
        f.write("type", "type2", 1);
    }
    // type, type1 and type2 are different keys, so writing type2 leaves the unreadable type=zz
    // line alone and does not turn it into a comment. The new line ends in CRLF like the others.
    EXPECT_EQ(dir.read("type.ini"), "[type]\r\ntype=zz\r\ntype1=2\r\ntype2=1\r\n");
}

TEST(SettingsWrite, ReplacesTheFileAtomicallyAndLeavesNoTemporaryFile) {
    TempDir dir;
    dir.write("music.ini", "[music]\nbgm=1\n");
    struct stat before {};
    ASSERT_EQ(::stat((dir.path() / "music.ini").c_str(), &before), 0);
    {
        IniFile f(dir.path() / "music.ini");
        f.write("music", "bgm", 2);
        EXPECT_TRUE(f.close());
        EXPECT_TRUE(f.close());  // closing twice is harmless
    }
    struct stat after {};
    ASSERT_EQ(::stat((dir.path() / "music.ini").c_str(), &after), 0);
    // Writing in place would keep the inode number. A new file made beside the old one and renamed
    // over it has another, because both exist at the same time.
    EXPECT_NE(before.st_ino, after.st_ino) << "the file was rewritten in place";
    int files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    // Counts everything in the folder, so a leftover temporary file of whatever name would show.
    EXPECT_EQ(files, 1);
}

TEST(SettingsWrite, WithoutAWriteTheFileIsNotTouched) {
    TempDir dir;
    dir.write("top.ini", "[top]\none = 5 \n");
    {
        IniFile f(dir.path() / "top.ini");
        EXPECT_EQ(f.read("top", "one", 0), 5);
    }
    // The odd spacing around the 5 would reveal a rewrite from parsed values.
    EXPECT_EQ(dir.read("top.ini"), "[top]\none = 5 \n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "never.ini"));
    { IniFile f(dir.path() / "never.ini"); }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "never.ini"));
}

TEST(SettingsWrite, AnUnwritableFolderLosesTheWriteAndNothingElse) {
    TempDir dir;
    dir.write("blocker", "a file where a folder should be");
    // A regular file stands where the path needs a folder, so the folder cannot be created. Unlike
    // a permission bit, this also stops a test run as root.
    IniFile f(dir.path() / "blocker" / "top.ini");
    EXPECT_EQ(f.read("top", "one", 7), 7);
    f.write("top", "one", 9);
    EXPECT_EQ(f.read("top", "one", 7), 9);  // this access still sees its own write
    // The failed save is reported only through this result; the read and write calls before it
    // behaved as usual.
    EXPECT_FALSE(f.close());
    EXPECT_EQ(dir.read("blocker"), "a file where a folder should be");
}

TEST(SettingsWrite, CreatesAMissingFolder) {
    TempDir dir;
    {
        IniFile f(dir.path() / "new" / "deeper" / "type.ini");
        f.write("type", "type", 2);
    }
    // Opens the file anew, so a result of 2 instead of the default 0 proves that both missing
    // folders and the file were created.
    EXPECT_EQ(IniFile(dir.path() / "new" / "deeper" / "type.ini").read("type", "type", 0), 2);
}

TEST(SettingsWrite, TheGamesFilesLiveInTheRuntimesFolder) {
    test::Game g;
    {
        IniFile f = open_settings(g.rt(), "top.ini");
        f.write("gold", "one", 12);
    }
    // Reads through the game's own directory object, which shows that open_settings resolved the
    // bare file name against the folder of the runtime it was given.
    EXPECT_EQ(g.dir.read("top.ini"), "[gold]\none=12\n");
    EXPECT_EQ(open_settings(g.rt(), "top.ini").read("gold", "one", 0), 12);
}

}  // namespace
}  // namespace tf
