// What a typed answer may hold, tested on the whole typed text at every key: the double-quote
// and comma rules shared by both answer kinds, and the number forms of an unsigned 8-bit
// answer (decimal, &H hexadecimal, &O octal, an ampersand alone).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillbrook {

inline constexpr std::size_t MAX_ANSWER_LENGTH = 255;

// The value text of typedText (less an opening and a closing double quote), or nothing when a
// character of it is refused: a comma outside quotes, anything after the closing quote.
std::optional<std::string> answerValueText(std::string_view typedText);

// The value of an unsigned 8-bit answer's value text, or nothing when it has no accepted form.
std::optional<std::uint8_t> byteAnswerValue(std::string_view valueText);

}  // namespace quillbrook
