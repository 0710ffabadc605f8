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
    while (frames.size() < count) frames.emplace_back();
    for (std::size_t i = 0; i < count; ++i) {
        frames[i].kind = FrameKind::Repeat;
        frames[i].scope = scopes[i];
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

// Where the next n bytes of kept text go: room is made ahead, so that keeping a text is one
// copy rather than a string append that checks and grows each time.
char* textRoom(std::string& text, std::size_t& used, std::size_t n) {
    if (text.size() - used < n) [[unlikely]] {
        text.resize(std::max(text.size() * 2, used + n + 1024));
    }
    char* at = text.data() + used;
    used += n;
    return at;
}

}  // namespace

bool Context::keepFixup(Fixup::Kind kind, std::string_view text, std::size_t outputAt,
                        bool forwardBefore) {
    auto u32 = [](std::size_t n) { return static_cast<std::uint32_t>(n); };
    Fixup& f = fixups.emplace_back();
    f.kind = kind;
    f.localScope = localScope;
    f.output = u32(outputAt);
    f.address = static_cast<std::uint32_t>(currentAddressStart);
    f.text = u32(fixupTextUsed);
    f.textLength = u32(text.size());
    if (!text.empty())
        std::memcpy(textRoom(fixupText, fixupTextUsed, text.size()), text.data(), text.size());
    f.scopes = u32(fixupScopes.size());
    if (expansionFrames > 0) {  // outside macros and REPTs the line has no scopes to keep
        for (std::size_t i = 0; i < depth; ++i) {
            if (frames[i].kind != FrameKind::File) fixupScopes.push_back(frames[i].scope);
        }
    }
    f.scopeCount = u32(fixupScopes.size() - f.scopes);
    f.nameless = u32(fixupNameless.size());
    f.namelessCount = u32(namelessUses.size());
    if (!namelessUses.empty()) {
        for (const NamelessUse& use : namelessUses) {  // spellings from the expression's text
            std::size_t at = static_cast<std::size_t>(use.spelling.data() - text.data());
            fixupNameless.push_back({f.text + u32(at), u32(use.spelling.size()), use.index});
        }
        namelessUses.clear();
    }
    usedForward = forwardBefore;  // this value no longer needs another pass
    return true;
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
bool Context::valueOf(std::string_view text, Value& v) {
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
    SymbolName name(std::string_view(text.data(), end), text.data());
    v = symbolValue(name);
    parser.noteValueOfName(name, v);
    return true;
}

bool Context::applyFixups() {
    bool ok = true;
    for (std::size_t i = 0; i < fixups.size(); ++i) {
        const Fixup& f = fixups[i];
        enterScopes(fixupScopes.data() + f.scopes, f.scopeCount, f.localScope,
                    static_cast<std::int64_t>(f.address));
        resolvingNameless = fixupNameless.data() + f.nameless;
        resolvingNamelessCount = f.namelessCount;
        const std::string_view text(fixupText.data() + f.text, f.textLength);
        Value v;
        ok = valueOf(text, v) && v.known;
        std::int64_t n = v.number;
        if (ok && f.kind == Fixup::Kind::Relative) n -= static_cast<std::int64_t>(f.address) + 2;
        ok = ok && fits(f.kind, n);
        if (!ok) break;  // the second pass finds out why, and says so
        auto lo = static_cast<std::uint8_t>(n & 0xFF);
        auto hi = static_cast<std::uint8_t>((n >> 8) & 0xFF);
        switch (f.kind) {
            case Fixup::Kind::Absolute:
            case Fixup::Kind::Word:
                output[f.output] = lo;
                output[f.output + 1] = hi;
                break;
            case Fixup::Kind::High:
                output[f.output] = hi;
                break;
            default:
                output[f.output] = lo;
                break;
        }
    }
    resolvingNameless = nullptr;
    resolvingNamelessCount = 0;
    leaveScopes();
    return ok;
}

}  // namespace asm6
