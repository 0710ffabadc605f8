// A cursor over the text of one source line with the lexical pieces of the syntax: blanks,
// names, numbers in every form, quoted strings and characters. It never allocates except when
// it decodes a quoted string into a caller's buffer. The end of the operand is the end of the
// text or a ';' that starts a comment.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "symbol_name.h"

namespace asm6 {

// Character classes, one table lookup each: the scanner asks them for every byte it reads.
enum CharClass : std::uint8_t {
    CHAR_BLANK = 1,
    CHAR_DIGIT = 2,
    CHAR_LETTER = 4,
    CHAR_HEX = 8,
    CHAR_NAME_START = 16,  // a letter, '_' or '@' (local)
    CHAR_NAME = 32,        // a letter, a digit, '_', '.' (DC.B, DS.W) or '@' (next@input)
    CHAR_BINARY = 64,      // may start a binary operator
    CHAR_UNARY = 128,      // a unary operator
};
inline constexpr std::array<std::uint8_t, 256> CHAR_CLASSES = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c : {' ', '\t', '\r', '\f', '\v'}) table[c] = CHAR_BLANK;
    for (int c = '0'; c <= '9'; ++c) table[c] = CHAR_DIGIT | CHAR_HEX | CHAR_NAME;
    for (int c = 'A'; c <= 'Z'; ++c) {
        std::uint8_t hex = c <= 'F' ? CHAR_HEX : 0;
        table[c] = table[c + 32] = CHAR_LETTER | hex | CHAR_NAME_START | CHAR_NAME;
    }
    table['_'] = CHAR_NAME_START | CHAR_NAME;
    table['@'] = CHAR_NAME_START | CHAR_NAME;
    table['.'] = CHAR_NAME;
    for (int c : {'|', '&', '^', '=', '!', '<', '>', '+', '-', '*', '/', '%'})
        table[c] |= CHAR_BINARY;
    for (int c : {'+', '-', '~', '!', '<', '>'}) table[c] |= CHAR_UNARY;
    return table;
}();
inline bool hasClass(char c, std::uint8_t classes) {
    return (CHAR_CLASSES[static_cast<unsigned char>(c)] & classes) != 0;
}

inline bool isBlank(char c) { return hasClass(c, CHAR_BLANK); }
inline bool isDigit(char c) { return hasClass(c, CHAR_DIGIT); }
inline bool isLetter(char c) { return hasClass(c, CHAR_LETTER); }
inline bool isHexDigit(char c) { return hasClass(c, CHAR_HEX); }
inline int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}
inline bool isNameStart(char c) { return hasClass(c, CHAR_NAME_START); }
inline bool isNameChar(char c) { return hasClass(c, CHAR_NAME); }

// A directive's word without its leading '.' and the blanks that may follow it (". dsb").
[[gnu::always_inline]] inline std::string_view withoutDot(std::string_view word) {
    if (word.empty() || word[0] != '.') return word;
    word.remove_prefix(1);
    while (!word.empty() && isBlank(word[0])) word.remove_prefix(1);
    return word;
}

// The value of a hex digit, or 0xFF for any other character.
inline constexpr std::array<std::uint8_t, 256> HEX_DIGIT_VALUES = [] {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = 0xFF;
    for (int c = 0; c < 10; ++c) table['0' + c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
        table['A' + c] = table['a' + c] = static_cast<std::uint8_t>(10 + c);
    }
    return table;
}();

bool equalsIgnoreCase(std::string_view a, std::string_view b);

enum class NumberStatus { Ok, Malformed, TooLarge };

class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // The loops work on copies of the cursor: a store through a char pointer could alias
    // pos_, which would make the compiler reload and store it on every character.
    // Always inlined: it is called for nearly every token, and a call of it costs more than
    // its loop, which the compiler's budget for inlining would otherwise sometimes choose.
    [[gnu::always_inline]] void skipBlanks() {
        std::size_t p = pos_;
        const std::size_t n = text_.size();
        const char* d = text_.data();
        while (p < n && isBlank(d[p])) ++p;
        pos_ = p;
    }
    // The blanks at the start of a line: indentation goes four spaces at a time.
    void skipIndentation() {
        const std::size_t n = text_.size();
        const char* d = text_.data();
        std::size_t p = pos_;
        while (n - p >= 4 && fourSpaces(d + p)) p += 4;
        pos_ = p;
        skipBlanks();
    }
    // True at the end of the text or at a comment, after blanks.
    bool atEnd() {
        skipBlanks();
        return pos_ >= text_.size() || text_[pos_] == ';';
    }
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    char peekAt(std::size_t ahead) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }
    void advance(std::size_t n = 1) { pos_ += n; }
    // Skips blanks; consumes c when it comes next.
    bool accept(char c) {
        skipBlanks();
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    // Consumes c when it is at the cursor, without skipping blanks.
    bool acceptHere(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    // Skips blanks; consumes the name when it equals word, ignoring case.
    bool acceptWord(std::string_view word);
    // The same for a name of one letter (A, X, Y); upper is the letter in upper case.
    bool acceptLetter(char upper) {
        skipBlanks();
        if ((peek() & ~0x20) != upper || !isLetter(peek()) || isNameChar(peekAt(1))) return false;
        ++pos_;
        return true;
    }
    // Skips blanks; the name that starts here (empty when none), consumed.
    std::string_view name() {
        skipBlanks();
        return nameHere();
    }
    // The same without skipping blanks, for a cursor already on the name.
    std::string_view nameHere() {
        const std::size_t start = pos_;
        const std::size_t n = text_.size();
        const char* d = text_.data();
        std::size_t p = start;
        if (p < n && (isNameStart(d[p]) || d[p] == '.')) {
            ++p;
            while (p < n && isNameChar(d[p])) ++p;
        }
        pos_ = p;
        return std::string_view(d + start, p - start);
    }
    // A name, or a directive written with blanks after its dot (". dsb"): the view then runs
    // from the dot to the end of the directive's name.
    std::string_view keyword() {
        skipBlanks();
        return keywordHere();
    }
    // The same without skipping blanks first.
    std::string_view keywordHere() {
        std::string_view n = nameHere();
        if (n.size() != 1 || n[0] != '.') return n;
        const std::size_t dot = pos_ - 1;
        pos_ = loneDotEnd(text_, pos_);
        return std::string_view(text_.data() + dot, pos_ - dot);
    }
    // Where a directive written with blanks after its dot ends, the dot ending at afterDot
    // (afterDot when no name follows the blanks). Static, so that the cursor of a scanner
    // calling it can stay in a register.
    static std::size_t loneDotEnd(std::string_view text, std::size_t afterDot);
    // Skips blanks; consumes the directive word (with or without its dot, ". equ" too) when
    // it equals word, ignoring case.
    bool acceptDirective(std::string_view word);
    // The name that starts at the cursor (no blanks before it), with its hash, for a symbol
    // lookup.
    SymbolName hashedName() { return SymbolName(nameHere(), text_.data()); }
    // The name that starts here, not consumed (blanks skipped).
    std::string_view peekName();

    // A number at the cursor: 123, $1F, 1Fh, %0101, 0101b. On Ok the cursor is past it.
    NumberStatus number(std::int32_t& value) {
        if (commonNumber(value)) return NumberStatus::Ok;
        return longNumber(value);
    }
    // The commonest numbers only ("$" and hex digits, decimal): true with the cursor past it,
    // false leaving the cursor for number().
    bool commonNumber(std::int32_t& value) { return pos_ < text_.size() && shortNumber(value); }
    // A quoted string or character at the cursor (which is on the quote). The contents go to
    // out with backslash escapes resolved. False when the closing quote is missing.
    bool quoted(std::string& out);
    // The same, but leaves the raw contents (escapes unresolved) and only checks the syntax.
    bool skipQuoted();

    std::size_t position() const { return pos_; }
    void setPosition(std::size_t p) { pos_ = p; }
    std::string_view text() const { return text_; }
    // From the cursor to the end of the operand (before any comment), blanks trimmed.
    std::string_view restOfOperand();
    // The next piece of text for an error message.
    std::string_view upcoming() const;

  private:
    // The commonest numbers: "$" and up to eight hex digits, or up to nine decimal digits,
    // with no name character after them. False leaves the rest (suffixes, binary, errors, long
    // numbers) to longNumber.
    bool shortNumber(std::int32_t& value) {
        const std::size_t n = text_.size();
        const char* d = text_.data();
        std::size_t p = pos_;
        std::uint32_t acc = 0;
        std::size_t digits = 0;
        if (d[p] == '$') {
            ++p;
            for (; p < n && digits <= 8; ++p, ++digits) {
                std::uint8_t v = HEX_DIGIT_VALUES[static_cast<unsigned char>(d[p])];
                if (v == 0xFF) break;
                acc = acc << 4 | v;
            }
            if (digits == 0 || digits > 8) return false;
        } else {
            for (; p < n && digits <= 9 && isDigit(d[p]); ++p, ++digits) {
                acc = acc * 10 + static_cast<std::uint32_t>(d[p] - '0');
            }
            if (digits == 0 || digits > 9) return false;
        }
        if (p < n && isNameChar(d[p])) return false;
        pos_ = p;
        value = static_cast<std::int32_t>(acc);
        return true;
    }
    NumberStatus longNumber(std::int32_t& value);
    static bool fourSpaces(const char* p) {
        std::uint32_t word;
        std::memcpy(&word, p, 4);
        return word == 0x20202020u;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Where the comment of a line starts (text.size() when none), skipping quoted text.
std::size_t commentStart(std::string_view text);

}  // namespace asm6
