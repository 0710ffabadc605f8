// Messages of one pass. Each names the file and line of the source line at fault; only the
// first MAX_REPORTED_ERRORS are kept, the rest are only counted. An error is "definite" when it
// does not depend on symbol values (syntax, unknown names, files, limits): such errors stay the
// same in every pass, so a pass may stop early on them. The first definite errors are kept on
// their own as well, so that a pass that stops early still shows them even when value errors
// filled the list before them. Warnings never make an assembly fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace asm6 {

// A macro call or REPT whose expansion holds the line at fault, innermost first.
struct ExpansionNote {
    std::string file;
    std::uint32_t line = 0;
    std::string name;  // the macro's name, or REPT
};

struct Diagnostic {
    std::string file;  // empty when the message belongs to no source line
    std::uint32_t line = 0;
    std::string message;
    bool definite = false;
    std::vector<ExpansionNote> notes;
};

class Diagnostics {
  public:
    // True when another error of that kind would still be kept, so that callers can skip
    // formatting it.
    bool wantsMore(bool definite = false) const;
    void add(Diagnostic d);
    // An error past the kept ones: only counted.
    void count(bool definite) {
        ++total_;
        if (definite) ++definite_;
    }
    void addWarning(Diagnostic d);
    void clear();

    std::size_t count() const { return total_; }
    std::size_t definiteCount() const { return definite_; }
    const std::vector<Diagnostic>& kept() const { return kept_; }
    const std::vector<Diagnostic>& warnings() const { return warnings_; }
    std::size_t warningCount() const { return warningTotal_; }
    // Drops every error that is not definite (their values were still settling).
    void keepOnlyDefinite();

  private:
    std::vector<Diagnostic> kept_;
    std::vector<Diagnostic> keptDefinite_;
    std::vector<Diagnostic> warnings_;
    std::size_t total_ = 0;
    std::size_t definite_ = 0;
    std::size_t warningTotal_ = 0;
};

// "FILE:LINE: error: MESSAGE", or "FILE: error: MESSAGE" without a line, or "asm6: error: ...";
// then one "FILE:LINE: note: in the expansion of 'NAME' called here" line per expansion.
std::string formatDiagnostic(const Diagnostic& d);
// The same for a warning: "FILE:LINE: warning: MESSAGE".
std::string formatWarning(const Diagnostic& d);

// Quotes a piece of source for a message: at most 40 characters, unprintable ones as \xNN.
std::string quoteSource(std::string_view text);

}  // namespace asm6
