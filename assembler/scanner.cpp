/*
 * Reads words, numbers and quoted text at a cursor that moves along one line. The accepting
 * methods read a whole word first and put the cursor back when it is not the one asked for, so a
 * caller can try one word after another. The rarer number forms are handled here, after the inline
 * short form has declined. Finding the comment follows the same quote and backslash rules as
 * reading a string.
 */
#include "scanner.h"

#include <cstring>

namespace asm6 {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

bool Scanner::acceptWord(std::string_view word) {
    // Saved before name() skips blanks, so a failed try gives the blanks back too.
    std::size_t saved = pos_;
    if (equalsIgnoreCase(name(), word)) return true;
    pos_ = saved;
    return false;
}

std::size_t Scanner::loneDotEnd(std::string_view text, std::size_t afterDot) {
    std::size_t p = afterDot;
    while (p < text.size() && isBlank(text[p])) ++p;
    // Blanks must lie between the dot and the name: in ". dsb" afterDot is 1 and the result 5,
    // while ". 5" gives 1 because a digit starts no name.
    if (p == afterDot || p >= text.size() || !isNameStart(text[p])) return afterDot;
    ++p;
    while (p < text.size() && isNameChar(text[p])) ++p;
    return p;
}

bool Scanner::acceptDirective(std::string_view word) {
    std::size_t saved = pos_;
    std::string_view w = keyword();
    if (!w.empty() && w[0] == '.') {
        w.remove_prefix(1);
        while (!w.empty() && isBlank(w[0])) w.remove_prefix(1);
    }
    if (equalsIgnoreCase(w, word)) return true;
    pos_ = saved;
    return false;
}

std::string_view Scanner::peekName() {
    std::size_t saved = pos_;
    std::string_view n = name();
    // Only the name is given back; the cursor ends on its first character, past the blanks.
    pos_ = saved;
    skipBlanks();
    return n;
}

namespace {

// Accumulates digits of one base; false once the value passes 32 bits.
bool addDigit(std::uint64_t& acc, unsigned base, int digit) {
    // acc may wrap on a very long number and look small again: "$1" followed by sixteen zeros ends
    // at 0. Callers therefore keep an earlier false in fits.
    acc = acc * base + static_cast<unsigned>(digit);
    return acc <= 0xFFFFFFFFull;
}

}  // namespace

// Malformed leaves the cursor where it was; TooLarge leaves it past the number. Neither sets
// value. The full 32 bits are accepted, so $FFFFFFFF gives -1.
NumberStatus Scanner::longNumber(std::int32_t& value) {
    std::uint64_t acc = 0;
    bool fits = true;
    char first = peek();
    if (first == '$' || first == '%') {
        unsigned base = first == '$' ? 16 : 2;
        std::size_t p = pos_ + 1;
        std::size_t start = p;
        while (p < text_.size() && isNameChar(text_[p])) {
            char c = text_[p];
            int d = base == 16 ? (isHexDigit(c) ? hexValue(c) : -1)
                               : (c == '0' || c == '1' ? c - '0' : -1);
            if (d < 0) return NumberStatus::Malformed;
            fits = addDigit(acc, base, d) && fits;
            ++p;
        }
        if (p == start) return NumberStatus::Malformed;
        pos_ = p;
    } else {
        std::size_t start = pos_;
        std::size_t end = pos_;
        while (end < text_.size() && isNameChar(text_[end])) ++end;
        std::string_view word = text_.substr(start, end - start);
        // A number with a suffix must still start with a digit: "0FFh" is 255, "FFh" is a name.
        if (word.empty() || !isDigit(word[0])) return NumberStatus::Malformed;
        char last = word.back();
        unsigned base = 10;
        std::string_view digits = word;
        if (last == 'h' || last == 'H') {
            base = 16;
            digits.remove_suffix(1);
        } else if ((last == 'b' || last == 'B') && word.size() > 1) {
            base = 2;
            digits.remove_suffix(1);
        }
        for (char c : digits) {
            int d = -1;
            if (base == 16 && isHexDigit(c)) d = hexValue(c);
            if (base == 10 && isDigit(c)) d = c - '0';
            if (base == 2 && (c == '0' || c == '1')) d = c - '0';
            if (d < 0) return NumberStatus::Malformed;
            fits = addDigit(acc, base, d) && fits;
        }
        pos_ = end;
    }
    if (!fits) return NumberStatus::TooLarge;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(acc));
    return NumberStatus::Ok;
}

// The cursor must be on the opening quote, which is read without a bounds check. A backslash only
// makes the next character literal, so \n gives the letter n. When the closing quote is missing
// the cursor stays put and out holds what was read so far.
bool Scanner::quoted(std::string& out) {
    out.clear();
    char quote = text_[pos_];
    std::size_t p = pos_ + 1;
    while (p < text_.size()) {
        char c = text_[p];
        if (c == quote) {
            pos_ = p + 1;
            return true;
        }
        if (c == '\\' && p + 1 < text_.size()) {
            ++p;
            c = text_[p];
        }
        out += c;
        ++p;
    }
    return false;
}

bool Scanner::skipQuoted() {
    char quote = text_[pos_];
    std::size_t p = pos_ + 1;
    while (p < text_.size()) {
        char c = text_[p];
        if (c == quote) {
            pos_ = p + 1;
            return true;
        }
        // The step of 2 may pass the end of the text; the loop test then ends it as unclosed.
        p += (c == '\\') ? 2 : 1;
    }
    return false;
}

std::string_view Scanner::restOfOperand() {
    skipBlanks();
    std::string_view rest = text_.substr(pos_);
    // Quotes are paired from the cursor on, so it must not be inside a quoted string here.
    rest = rest.substr(0, commentStart(rest));
    while (!rest.empty() && isBlank(rest.back())) rest.remove_suffix(1);
    return rest;
}

std::string_view Scanner::upcoming() const {
    // advance() does not check its step, and substr throws on a start past the end.
    std::string_view rest = text_.substr(pos_ < text_.size() ? pos_ : text_.size());
    std::size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end]) && end < 40) ++end;
    return rest.substr(0, end == 0 ? rest.size() : end);
}

std::size_t commentStart(std::string_view text) {
    if (text.empty() || std::memchr(text.data(), ';', text.size()) == nullptr) {
        return text.size();  // most lines
    }
    // A quote that does not close on this line is taken as a plain character, so a stray
    // apostrophe does not swallow the comment; the parser reports it. Once a kind of quote has
    // failed to close it is not tried again, which keeps junk lines linear.
    bool closes[2] = {true, true};
    std::size_t p = 0;
    while (p < text.size()) {
        char c = text[p];
        if (c == ';') return p;
        if ((c == '"' || c == '\'') && closes[c == '"']) {
            // In "a;b" ; c the quoted part ends at 4, so the ';' at 2 is passed over and 6 is
            // returned.
            std::size_t q = p + 1;
            while (q < text.size() && text[q] != c) q += (text[q] == '\\') ? 2 : 1;
            if (q < text.size()) {
                p = q + 1;
                continue;
            }
            closes[c == '"'] = false;
        }
        ++p;
    }
    return text.size();
}

}  // namespace asm6
