/*
 * Turns the whole typed text of an answer into its value, or into nothing when the text cannot
 * stand. answerValueText takes off the quotes and refuses a misplaced comma; its result is what
 * byteAnswerValue reads as a number. Neither keeps state between calls, so the test can be
 * repeated on the full text after each key.
 */
#include "run/answer_rules.h"

namespace quillbrook {
namespace {

constexpr char DOUBLE_QUOTE = 34;
constexpr char COMMA = 44;

// Gives -1 for a character that is no digit of the base: 'A' is 10 and fails in base 10, '9' fails
// in base 8.
int digitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    return value < base ? value : -1;
}

// Digits of the given base, at most maxDigits of them, value at most 255.
std::optional<std::uint8_t> digitsValue(std::string_view digits, int base, std::size_t maxDigits) {
    // Checked before the loop, so at most three digits are summed and value cannot overflow.
    if (digits.size() > maxDigits) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        const int digit = digitValue(c, base);
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
    }
    // Three digits can still be too large: octal 400 is 256.
    if (value > 255) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<std::string> answerValueText(std::string_view typedText) {
    enum class State { Start, Plain, Quoted, Closed } state = State::Start;
    std::string value;
    for (char c : typedText) {
        switch (state) {
            case State::Start:
                if (c == DOUBLE_QUOTE) {
                    state = State::Quoted;
                    continue;
                }
                if (c == COMMA) return std::nullopt;
                state = State::Plain;
                break;
            case State::Plain:
                // A quote after the first character is ordinary text here, so a"b keeps it.
                if (c == COMMA) return std::nullopt;
                break;
            case State::Quoted:
                if (c == DOUBLE_QUOTE) {
                    state = State::Closed;
                    continue;
                }
                break;
            case State::Closed:
                return std::nullopt;
        }
        value.push_back(c);
    }
    // A quote still open is accepted, since the text is tested while it is being typed.
    return value;
}

std::optional<std::uint8_t> byteAnswerValue(std::string_view text) {
    if (text.empty()) return 0;
    if (text[0] == '&') {
        if (text.size() == 1) return 0;
        const char kind = text[1];
        // A bare &H has no digits left and gives 0, which lets the typing go on to &HFF.
        if (kind == 'H' || kind == 'h') return digitsValue(text.substr(2), 16, 2);
        if (kind == 'O' || kind == 'o') return digitsValue(text.substr(2), 8, 3);
        return std::nullopt;
    }
    // A lone 0 passes, 07 does not.
    if (text.size() > 1 && text[0] == '0') return std::nullopt;
    return digitsValue(text, 10, 3);
}

}  // namespace quillbrook
