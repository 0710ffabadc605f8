// The command line of a Windows program started with an argument vector: Windows hands a child
// one string, which its C runtime (or CommandLineToArgvW) splits back into words. Portable, so
// that the quoting is tested everywhere; no system header.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillbrook {

// argument as one word that CommandLineToArgvW and the C runtime read back unchanged: quoted
// when it is empty or holds a blank, a tab, a quote or a character the command interpreter
// treats specially (& | < > ^ %), with the backslashes before a quote and at the end of a
// quoted word doubled and each quote escaped.
std::u16string quoteWindowsArgument(std::u16string_view argument);

// The whole command line, the program first, each argument quoted as above and separated by one
// blank.
std::u16string windowsCommandLine(const std::vector<std::u16string>& arguments);

}  // namespace quillbrook
