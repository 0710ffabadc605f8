#include "source_stack.h"

namespace asm6 {

void RecordedBlock::clear() {
    text_.clear();
    lines_.clear();
}

void RecordedBlock::add(const SourceLine& line) {
    lines_.push_back(
        {text_.size(), static_cast<std::uint32_t>(line.text.size()), line.fileId, line.line});
    text_.append(line.text);
}

SourceLine RecordedBlock::line(std::size_t i) const {
    const Entry& e = lines_[i];
    return SourceLine{std::string_view(text_).substr(e.offset, e.length), e.fileId, e.line};
}

}  // namespace asm6
