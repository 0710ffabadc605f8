#include "platform/windows_command_line.h"

namespace quillbrook {

namespace {

bool needsQuotes(std::u16string_view argument) {
    if (argument.empty()) return true;
    // The interpreter's characters are harmless inside quotes and never reach one here, but a
    // quoted word stays one word even if a command line is ever handed to one.
    return argument.find_first_of(u" \t\n\v\"&|<>^%") != std::u16string_view::npos;
}

}  // namespace

std::u16string quoteWindowsArgument(std::u16string_view argument) {
    if (!needsQuotes(argument)) return std::u16string(argument);

    std::u16string out = u"\"";
    std::size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // 2n backslashes and \" read back as n backslashes and a quote.
            out.append(2 * backslashes + 1, u'\\');
        } else {
            // Backslashes not before a quote stand for themselves.
            out.append(backslashes, u'\\');
        }
        backslashes = 0;
        out += c;
    }
    // The closing quote follows them: doubled, they stay backslashes and the quote ends the word.
    out.append(2 * backslashes, u'\\');
    out += u'"';
    return out;
}

std::u16string windowsCommandLine(const std::vector<std::u16string>& arguments) {
    std::u16string out;
    for (const std::u16string& argument : arguments) {
        if (!out.empty()) out += u' ';
        out += quoteWindowsArgument(argument);
    }
    return out;
}

}  // namespace quillbrook
