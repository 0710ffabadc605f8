// Values filled in at the end of the first pass, and the scopes a line had, set up again to
// work out its value there.
#include <algorithm>
#include <cstring>

#include "context.h"
#include "value_ranges.h"

namespace asm6 {

void Context::enterScopes(const std::uint32_t* scopes, std::size_t count, std::uint32_t local,
                          std::int64_t address) {
    // findVisible reads the scopes of macro expansions and repetitions from the frames.
    depth = count;
    if (count != 0) [[unlikely]] {
        while (frames.size() < count) frames.emplace_back();
        for (std::size_t i = 0; i < count; ++i) {
            frames[i].kind = FrameKind::Repeat;
            frames[i].scope = scopes[i];
        }
    }
    expansionFrames = static_cast<int>(count);
    localScope = local;
    currentAddressStart = address;
}

void Context::leaveScopes() {
    depth = 0;
    expansionFrames = 0;
}

namespace {

// Programs of labels and code keep about a byte of fixup text for every 24 bytes of source (20:
// with room to spare).
constexpr std::size_t SOURCE_BYTES_PER_FIXUP_TEXT_BYTE = 20;

// Where the next n bytes of kept text go: room is made ahead, so that keeping a text is one
// copy rather than a string append that checks and grows each time. The first room is about
// what a program of that much source keeps (first), so that it is rarely copied as it grows.
char* textRoom(std::string& text, std::size_t& used, std::size_t n, std::size_t first) {
    if (text.size() - used < n) [[unlikely]] {
        text.resize(std::max({text.size() * 2, used + n + 256, first}));
    }
    char* at = text.data() + used;
    used += n;
    return at;
}

// The first and the last word of n bytes (one word to two): they may overlap.
template <class Word>
[[gnu::always_inline]] inline void copyTwoWords(char* to, const char* from, std::size_t n) {
    Word first, last;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + n - sizeof last, sizeof last);
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + n - sizeof last, &last, sizeof last);
}

// Most kept texts are a name or a short expression, up to 16 bytes: copied so, where a call of
// memcpy costs more than the copy.
[[gnu::always_inline]] inline void copyShortText(char* to, const char* from, std::size_t n) {
    if (n >= 8) {
        copyTwoWords<std::uint64_t>(to, from, n);
    } else if (n >= 4) {
        copyTwoWords<std::uint32_t>(to, from, n);
    } else if (n >= 2) {
        copyTwoWords<std::uint16_t>(to, from, n);
    } else if (n == 1) {
        *to = *from;
    }
}

}  // namespace

bool Context::keepFixup(Fixup::Kind kind, std::string_view text, std::size_t outputAt,
                        bool forwardBefore) {
    // Most: a short text, room for it and the fixup, outside macros and REPTs (so no scopes to
    // keep), no nameless label. Done with no call, so with little to save and restore.
    const std::size_t n = text.size();
    if (n > 16 || fixupText.size() - fixupTextUsed < n || expansionFrames > 0 ||
        !namelessUses.empty() || !fixups.roomInBlock()) [[unlikely]]
        return keepFixupSlowly(kind, text, outputAt, forwardBefore);
    copyShortText(fixupText.data() + fixupTextUsed, text.data(), n);
    fixupTextUsed += n;
    fixups.pushInRoom(Fixup{kind, localScope, static_cast<std::uint32_t>(outputAt),
                            static_cast<std::uint32_t>(currentAddressStart),
                            static_cast<std::uint32_t>(n), 0, 0});
    usedForward = forwardBefore;  // this value no longer needs another pass
    return true;
}

bool Context::keepFixupSlowly(Fixup::Kind kind, std::string_view text, std::size_t outputAt,
                              bool forwardBefore) {
    auto u32 = [](std::size_t n) { return static_cast<std::uint32_t>(n); };
    const std::uint32_t textAt = u32(fixupTextUsed);
    if (!text.empty())
        std::memcpy(textRoom(fixupText, fixupTextUsed, text.size(),
                             files.sourceBytes() / SOURCE_BYTES_PER_FIXUP_TEXT_BYTE),
                    text.data(), text.size());
    // Outside macros and REPTs the line has no scopes to keep.
    const std::uint32_t scopeCount = expansionFrames > 0 ? keepFixupScopes() : 0;
    const std::uint32_t namelessCount = namelessUses.empty() ? 0 : keepNamelessUses(text, textAt);
    fixups.push_back(Fixup{kind, localScope, u32(outputAt),
                           static_cast<std::uint32_t>(currentAddressStart), u32(text.size()),
                           scopeCount, namelessCount});
    usedForward = forwardBefore;  // this value no longer needs another pass
    return true;
}

std::uint32_t Context::keepFixupScopes() {
    const std::size_t before = fixupScopes.size();
    for (std::size_t i = 0; i < depth; ++i) {
        if (frames[i].kind != FrameKind::File) fixupScopes.push_back(frames[i].scope);
    }
    return static_cast<std::uint32_t>(fixupScopes.size() - before);
}

std::uint32_t Context::keepNamelessUses(std::string_view text, std::uint32_t textAt) {
    for (const NamelessUse& use : namelessUses) {  // spellings from the expression's text
        auto at = static_cast<std::uint32_t>(use.spelling.data() - text.data());
        fixupNameless.push_back(
            {textAt + at, static_cast<std::uint32_t>(use.spelling.size()), use.index});
    }
    const auto count = static_cast<std::uint32_t>(namelessUses.size());
    namelessUses.clear();
    return count;
}

namespace {

bool fits(Fixup::Kind kind, std::int64_t n) {
    switch (kind) {
        case Fixup::Kind::Absolute:
            return n >= 0 && n <= 0xFFFF;
        case Fixup::Kind::Relative:
            return fitsBranchOffset(n);
        case Fixup::Kind::ZeroPage:
            return n >= 0 && n <= 0xFF;
        case Fixup::Kind::Immediate:
        case Fixup::Kind::Byte:
            return fitsByte(n);
        case Fixup::Kind::Word:
            return fitsWord(n);
        case Fixup::Kind::Low:
        case Fixup::Kind::High:
            return true;
    }
    return false;
}

}  // namespace

// Most kept texts are one name (a label further on), whose value is looked up here as the
// parser would look it up; the rest go to the parser.
bool Context::valueOf(std::string_view text, const char* textStart, Value& v) {
    // A name, then only blanks.
    std::size_t end = 0;
    if (!text.empty() && isNameStart(text[0])) {
        end = 1;
        while (end < text.size() && isNameChar(text[end])) ++end;
    }
    std::size_t rest = end;
    while (rest < text.size() && isBlank(text[rest])) ++rest;
    if (end == 0 || rest != text.size()) {
        Scanner s(text);
        return parser.parse(s, v);
    }
    SymbolName name(std::string_view(text.data(), end), textStart);
    v = symbolValue(name);
    parser.noteValueOfName(name, v);
    return true;
}

bool Context::applyFixups() {
    bool ok = true;
    // Each fixup's text, scopes and nameless labels follow those of the one before.
    const char* const textStart = fixupText.data();
    const char* nextText = textStart;
    const std::uint32_t* scopes = fixupScopes.data();
    const KeptNamelessUse* nameless = fixupNameless.data();
    resolvingFixup = true;
    for (std::size_t i = 0; i < fixups.size(); ++i) {
        const Fixup& f = fixups[i];
        enterScopes(scopes, f.scopeCount, f.localScope, static_cast<std::int64_t>(f.address));
        scopes += f.scopeCount;
        resolvingNameless = nameless;
        resolvingNamelessCount = f.namelessCount;
        nameless += f.namelessCount;
        const std::string_view text(nextText, f.textLength);
        nextText += f.textLength;
        Value v;
        ok = valueOf(text, textStart, v) && v.known;
        if (!ok) break;  // the second pass finds out why, and says so
        std::int64_t n = v.number;
        // One switch on the kind: the range the value must fit, then the bytes it fills.
        std::uint8_t* const at = &output[f.output];
        switch (f.kind) {
            case Fixup::Kind::Absolute:
            case Fixup::Kind::Word:
                ok = f.kind == Fixup::Kind::Absolute ? n >= 0 && n <= 0xFFFF : fitsWord(n);
                if (!ok) break;
                at[0] = static_cast<std::uint8_t>(n & 0xFF);
                at[1] = static_cast<std::uint8_t>((n >> 8) & 0xFF);
                continue;
            case Fixup::Kind::High:
                at[0] = static_cast<std::uint8_t>((n >> 8) & 0xFF);
                continue;
            case Fixup::Kind::Relative:
                n -= static_cast<std::int64_t>(f.address) + 2;
                ok = fitsBranchOffset(n);
                break;
            default:
                ok = fits(f.kind, n);
                break;
        }
        if (!ok) break;
        at[0] = static_cast<std::uint8_t>(n & 0xFF);
    }
    resolvingFixup = false;
    resolvingNameless = nullptr;
    resolvingNamelessCount = 0;
    leaveScopes();
    return ok;
}

}  // namespace asm6
