#include "platform/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillbrook {
namespace {

// The command line split back into words the way CommandLineToArgvW documents it, written
// from those rules and not from the quoting: the program name ends at the next quote when it
// begins with one, else at the first blank; after it, words are separated by blanks and tabs,
// 2n backslashes before a quote are n backslashes and the quote opens or closes a quoted part,
// 2n+1 backslashes before a quote are n backslashes and a literal quote, other backslashes
// stand for themselves, and "" inside a quoted part is a literal quote.
std::vector<std::u16string> splitCommandLine(std::u16string_view line) {
    std::vector<std::u16string> words;
    std::size_t i = 0;
    std::u16string program;
    if (i < line.size() && line[i] == u'"') {
        ++i;
        while (i < line.size() && line[i] != u'"') program += line[i++];
        if (i < line.size()) ++i;
    } else {
        while (i < line.size() && line[i] != u' ' && line[i] != u'\t') program += line[i++];
    }
    words.push_back(program);

    const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (true) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size()) break;
        std::u16string word;
        bool quoted = false;
        while (i < line.size() && (quoted || !isBlank(line[i]))) {
            if (line[i] == u'\\') {
                std::size_t count = 0;
                while (i < line.size() && line[i] == u'\\') ++count, ++i;
                if (i < line.size() && line[i] == u'"') {
                    word.append(count / 2, u'\\');
                    if (count % 2 == 1) {
                        word += u'"';
                        ++i;
                    }
                } else {
                    word.append(count, u'\\');
                }
            } else if (line[i] == u'"') {
                ++i;
                if (quoted && i < line.size() && line[i] == u'"') {
                    word += u'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else {
                word += line[i++];
            }
        }
        words.push_back(word);
    }
    return words;
}

TEST(WindowsCommandLine, EachArgumentQuotedOnlyWhereItMustBe) {
    struct Row {
        std::u16string argument;
        std::u16string word;
    };
    const std::vector<Row> rows = {
        {u"game.asm", u"game.asm"},
        {u"", u"\"\""},
        {u"my game.asm", u"\"my game.asm\""},
        {u"tab\there", u"\"tab\there\""},
        {u"say\"hi\"", u"\"say\\\"hi\\\"\""},
        {u"a\\b\\c.asm", u"a\\b\\c.asm"},
        {u"a\\\\b", u"a\\\\b"},
        {u"folder\\", u"folder\\"},
        {u"my folder\\", u"\"my folder\\\\\""},
        {u"my folder\\\\", u"\"my folder\\\\\\\\\""},
        {u"x\\\"y", u"\"x\\\\\\\"y\""},
        {u"\\\\\"", u"\"\\\\\\\\\\\"\""},
        {u"a&b", u"\"a&b\""},
        {u"a|b", u"\"a|b\""},
        {u"<in>", u"\"<in>\""},
        {u"^caret", u"\"^caret\""},
        {u"%PATH%", u"\"%PATH%\""},
        {u"caf\u00e9.asm", u"caf\u00e9.asm"},
        {u"caf\u00e9 & co.asm", u"\"caf\u00e9 & co.asm\""},
        {u"-q", u"-q"},
    };
    for (const Row& row : rows) {
        const std::u16string word = quoteWindowsArgument(row.argument);
        EXPECT_EQ(word, row.word) << "argument of " << row.argument.size() << " units";
        EXPECT_EQ(splitCommandLine(u"asm6.exe " + word),
                  (std::vector<std::u16string>{u"asm6.exe", row.argument}));
    }
}

TEST(WindowsCommandLine, ProgramFirstThenEachArgumentOneWord) {
    const std::vector<std::u16string> arguments = {
        u"C:\\Program Files\\quillbrook\\_asm6\\asm6.exe",
        u"-q",
        u"my game & more.asm",
        u"100%\\",
        u"",
        u"\"quoted\""};
    const std::u16string line = windowsCommandLine(arguments);
    EXPECT_EQ(line,
              u"\"C:\\Program Files\\quillbrook\\_asm6\\asm6.exe\" -q \"my game & more.asm\" "
              u"\"100%\\\\\" \"\" \"\\\"quoted\\\"\"");
    EXPECT_EQ(splitCommandLine(line), arguments);
    EXPECT_EQ(windowsCommandLine({u"_asm6\\asm6.exe"}), u"_asm6\\asm6.exe");
}

// Every argument of up to four characters from the troublesome ones comes back unchanged, alone
// and between neighbours.
TEST(WindowsCommandLine, EveryShortArgumentReadsBack) {
    const std::u16string alphabet = u"a \t\"\\&|<>^%\u00e9";
    std::vector<std::u16string> arguments = {u""};
    for (std::size_t length = 1; length <= 4; ++length) {
        std::vector<std::u16string> longer;
        for (const std::u16string& shorter : arguments) {
            if (shorter.size() != length - 1) continue;
            for (char16_t c : alphabet) longer.push_back(shorter + c);
        }
        arguments.insert(arguments.end(), longer.begin(), longer.end());
    }
    for (const std::u16string& argument : arguments) {
        const std::vector<std::u16string> words = {u"asm6.exe", u"\\", argument, u"b\\"};
        ASSERT_EQ(splitCommandLine(windowsCommandLine(words)), words)
            << "argument of " << argument.size() << " units";
    }
}

}  // namespace
}  // namespace quillbrook
