// Error messages of one pass. Each names the file and line of the source line at fault; only the
// first MAX_REPORTED_ERRORS are kept, the rest are only counted. An error is "definite" when it
// does not depend on symbol values (syntax, unknown names, files, limits): such errors stay the
// same in every pass, so a pass may stop early on them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace asm6 {

struct Diagnostic {
    std::string file;  // empty when the error belongs to no source line
    std::uint32_t line = 0;
    std::string message;
    bool definite = false;
};

class Diagnostics {
  public:
    // True when another message would still be kept, so that callers can skip formatting it.
    bool wantsMore() const;
    void add(std::string file, std::uint32_t line, std::string message, bool definite);
    void clear();

    std::size_t count() const { return total_; }
    std::size_t definiteCount() const { return definite_; }
    const std::vector<Diagnostic>& kept() const { return kept_; }
    // Drops every kept message that is not definite (their values were still settling).
    void keepOnlyDefinite();

  private:
    std::vector<Diagnostic> kept_;
    std::size_t total_ = 0;
    std::size_t definite_ = 0;
};

// "FILE:LINE: error: MESSAGE", or "FILE: error: MESSAGE" without a line, or "asm6: error: ...".
std::string formatDiagnostic(const Diagnostic& d);

// Quotes a piece of source for a message: at most 40 characters, unprintable ones as \xNN.
std::string quoteSource(std::string_view text);

}  // namespace asm6
