// Turns the bytes of piped standard input into keys, chunk by chunk as they are read: one key
// per UTF-8 character through the CP437 mapping, a byte that is not valid UTF-8 as the key of
// its own code, and one Enter (13) for each line feed, carriage return, or carriage return
// directly followed by a line feed, wherever the chunks are cut. NUL, characters without a
// CP437 code and the pictures of the editing codes (typedCharacterCode) give no key; the end of
// the input after a line that has no line end gives one Enter. Portable: no system header.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/key_buffer.h"

namespace quillbrook {

class PipeKeyParser {
  public:
    // Appends the keys of the next chunk to keys. A character cut at the end of the chunk is
    // held back until the next chunk (or finish) tells how it goes on.
    void feed(std::string_view chunk, std::vector<Key>& keys);

    // The input has ended: held-back bytes, which never became a character, are keys of their
    // own codes; then an Enter when bytes came after the last line end.
    void finish(std::vector<Key>& keys);

  private:
    std::string held_;                  // the beginning of a character cut by the chunk's end
    bool afterCarriageReturn_ = false;  // a line feed now completes the Enter already given
    bool midLine_ = false;              // bytes came after the last line end
};

}  // namespace quillbrook
