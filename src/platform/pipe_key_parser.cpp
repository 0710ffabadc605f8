#include "platform/pipe_key_parser.h"

#include <cstdint>

#include "platform/cp437.h"

namespace quillbrook {

void PipeKeyParser::feed(std::string_view chunk, std::vector<Key>& keys) {
    std::string bytes = std::move(held_);
    held_.clear();
    bytes.append(chunk);

    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        midLine_ = byte != '\n' && byte != '\r';
        if (byte < 0x80) {
            const bool completesCrLf = byte == '\n' && afterCarriageReturn_;
            afterCarriageReturn_ = byte == '\r';
            ++i;
            // The Enter of a CR goes out at once, not when the next byte shows whether an LF
            // follows, so that an interactive pipe gets its answer without waiting.
            if (completesCrLf || byte == 0) continue;
            keys.push_back(Key::character(byte == '\r' || byte == '\n' ? ENTER_CODE : byte));
            continue;
        }
        const Utf8Step step = decodeUtf8(std::string_view(bytes).substr(i));
        if (step.status == Utf8Step::Status::NeedMore) {
            held_ = bytes.substr(i);
            return;
        }
        afterCarriageReturn_ = false;
        if (step.status == Utf8Step::Status::Invalid) {
            keys.push_back(Key::character(byte));
            ++i;
            continue;
        }
        if (const auto code = typedCharacterCode(step.character)) {
            keys.push_back(Key::character(*code));
        }
        i += step.length;
    }
}

void PipeKeyParser::finish(std::vector<Key>& keys) {
    for (char c : held_) keys.push_back(Key::character(static_cast<std::uint8_t>(c)));
    held_.clear();
    afterCarriageReturn_ = false;
    // A last answer without its line end is still an answer.
    if (midLine_) keys.push_back(Key::character(ENTER_CODE));
    midLine_ = false;
}

}  // namespace quillbrook
