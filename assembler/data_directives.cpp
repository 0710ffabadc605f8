#include <cstring>
#include <string>

#include "assembly_limits.h"
#include "context.h"
#include "directive_handlers.h"
#include "path_text.h"
#include "source_files.h"
#include "value_ranges.h"

namespace asm6 {

namespace {

enum class DataKind { Byte, Word, Low, High };

void emitDatum(Context& ctx, DataKind kind, const Value& v) {
    std::int32_t n = v.number;
    if (!ctx.requireKnown(v)) n = 0;
    switch (kind) {
        case DataKind::Byte:
            if (!fitsByte(n))
                ctx.valueErrorWith(
                    [&] { return "value " + std::to_string(n) + " does not fit a byte"; });
            ctx.emitByte(static_cast<std::uint8_t>(n & 0xFF));
            break;
        case DataKind::Word:
            if (!fitsWord(n)) {
                ctx.valueErrorWith(
                    [&] { return "value " + std::to_string(n) + " does not fit a word"; });
            }
            ctx.emitByte(static_cast<std::uint8_t>(n & 0xFF));
            ctx.emitByte(static_cast<std::uint8_t>((n >> 8) & 0xFF));
            break;
        case DataKind::Low:
            ctx.emitByte(static_cast<std::uint8_t>(n & 0xFF));
            break;
        case DataKind::High:
            ctx.emitByte(static_cast<std::uint8_t>((n >> 8) & 0xFF));
            break;
    }
}

enum class ItemResult { NotString, Done, Stop };

// A string item of DB: its characters, each plus the offset of a following sum ("ABC"+1,
// "ABC"-2+x*3). The offset is only the + and - terms, so any other operator after the string
// is an error rather than a silent change of meaning. NotString when the item is a single
// character: a character constant, a value like any other ('A'+1&3). A value error (an offset
// not yet known, a character out of range) still emits every character, so that the list has
// its size in every pass; only a definite error stops the line.
ItemResult stringItem(Context& ctx, Scanner& s) {
    std::size_t start = s.position();
    if (!s.quoted(ctx.quoteBuffer)) {
        ctx.definiteError("missing closing quote");
        return ItemResult::Stop;
    }
    if (ctx.quoteBuffer.size() == 1) {
        s.setPosition(start);
        return ItemResult::NotString;
    }
    s.skipBlanks();
    Value offset{0, true};
    if (s.peek() == '+' || s.peek() == '-') {
        if (!ctx.parser.parseAdditiveTail(s, offset)) {
            ctx.expressionFailed();
            return ItemResult::Stop;
        }
        if (!ctx.requireKnown(offset)) offset.number = 0;
    }
    if (!(s.atEnd() || s.peek() == ',')) {
        ctx.definiteError("unexpected " + quoteSource(s.upcoming()) + " after a string");
        return ItemResult::Stop;
    }
    bool reported = false;
    for (char c : ctx.quoteBuffer) {
        std::int64_t n = static_cast<unsigned char>(c) + static_cast<std::int64_t>(offset.number);
        if (!fitsByte(n) && !reported) {
            ctx.valueErrorWith(
                [&] { return "value " + std::to_string(n) + " does not fit a byte"; });
            reported = true;
        }
        ctx.emitByte(static_cast<std::uint8_t>(n & 0xFF));
    }
    return ItemResult::Done;
}

// A known value of the list, emitted as emitDatum would emit it; a value that fits (nearly
// every one) without its checks.
template <DataKind KIND>
[[gnu::always_inline]] inline void emitKnown(Context& ctx, std::int32_t n) {
    if constexpr (KIND == DataKind::Byte) {
        if (fitsByte(n)) {
            ctx.emitByte(static_cast<std::uint8_t>(n & 0xFF));
            return;
        }
    } else if constexpr (KIND == DataKind::Word) {
        if (fitsWord(n)) {
            if (!ctx.inEnum && ctx.output.fitsInRoom(2)) {  // both bytes with one check
                std::uint8_t* at = ctx.output.extendInRoom(2);
                at[0] = static_cast<std::uint8_t>(n & 0xFF);
                at[1] = static_cast<std::uint8_t>((n >> 8) & 0xFF);
                ctx.address += 2;
                return;
            }
            ctx.emitByte(static_cast<std::uint8_t>(n & 0xFF));
            ctx.emitByte(static_cast<std::uint8_t>((n >> 8) & 0xFF));
            return;
        }
    }
    emitDatum(ctx, KIND, Value{n, true});
}

constexpr Fixup::Kind fixupKind(DataKind kind) {
    switch (kind) {
        case DataKind::Byte:
            return Fixup::Kind::Byte;
        case DataKind::Word:
            return Fixup::Kind::Word;
        case DataKind::Low:
            return Fixup::Kind::Low;
        case DataKind::High:
            break;
    }
    return Fixup::Kind::High;
}

// A value read from text: kept as a fixup when the first pass cannot know it, its bytes then
// placeholders.
template <DataKind KIND>
void emitRead(Context& ctx, std::string_view text, const Value& v, bool forwardBefore) {
    if (v.known) {
        emitKnown<KIND>(ctx, v.number);
    } else if (ctx.tryFixup(fixupKind(KIND), v, text, ctx.output.size(), forwardBefore)) {
        emitKnown<KIND>(ctx, 0);  // filled in at the end of the pass
    } else {
        emitDatum(ctx, KIND, v);
    }
}

// A string item of DB at open (its quote) with nothing after it (no offset), and no escapes:
// its bytes as they stand in the text, the whole run emitted at once when the output has room
// for it. The position after it and the blanks that follow, or 0 for anything else, which
// stringItem reads.
[[gnu::always_inline]] inline std::size_t plainString(Context& ctx, std::string_view text,
                                                      std::size_t open) {
    const char* const d = text.data();
    const std::size_t n = text.size();
    const char quote = d[open];
    std::size_t p = open + 1;
    while (p < n && d[p] != quote && d[p] != '\\') ++p;
    if (p >= n || d[p] != quote) return 0;
    const std::size_t length = p - open - 1;
    if (length < 2) return 0;  // a character constant, or an empty string
    ++p;
    while (p < n && isBlank(d[p])) ++p;
    if (p < n && d[p] != ',' && d[p] != ';') return 0;  // an offset, or an error
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(d + open + 1);
    if (ctx.inEnum || ctx.output.fitsInRoom(length)) {
        if (!ctx.inEnum) std::memcpy(ctx.output.extendInRoom(length), bytes, length);
        ctx.address += static_cast<std::int64_t>(length);
    } else {
        for (std::size_t i = 0; i < length; ++i) ctx.emitByte(bytes[i]);
    }
    return p;
}

// The number at p (a digit or '$') as Scanner::commonNumber reads it, "$" and two hex digits
// (the commonest item of a table) at a glance: its end, or 0 when it reads none.
[[gnu::always_inline]] inline std::size_t commonNumberEnd(std::string_view text, std::size_t p,
                                                          std::int32_t& value) {
    const char* const d = text.data();
    const std::size_t n = text.size();
    if (d[p] == '$' && n - p >= 3) {
        const unsigned hi = HEX_DIGIT_VALUES[static_cast<unsigned char>(d[p + 1])];
        const unsigned lo = HEX_DIGIT_VALUES[static_cast<unsigned char>(d[p + 2])];
        if ((hi | lo) < 16 && (n - p == 3 || !isNameChar(d[p + 3]))) {
            value = static_cast<std::int32_t>(hi * 16 + lo);
            return p + 3;
        }
    }
    Scanner t(text);
    t.setPosition(p);
    return t.commonNumber(value) ? t.position() : 0;
}

// Where a run of hexByteRun stopped: at the end of the operand, or at an item it leaves to
// the caller.
struct HexRun {
    std::size_t next;
    bool ended;
};

// The items of DB from p that are "$" and two hex digits, each followed by blanks and a ','
// or the end of the operand: the commonest lines of a table, stored straight into the output,
// which has room for them all when it has room for half the text left (each takes three bytes
// of it).
[[gnu::always_inline]] inline HexRun hexByteRun(Context& ctx, std::string_view text,
                                                std::size_t p) {
    const char* const d = text.data();
    const std::size_t n = text.size();
    if (ctx.inEnum || !ctx.output.fitsInRoom((n - p) / 2)) return {p, false};
    std::uint8_t* const out = ctx.output.extendInRoom(0);  // the room after the output
    std::size_t count = 0;
    bool ended = false;
    while (n - p >= 3 && d[p] == '$') {
        const unsigned hi = HEX_DIGIT_VALUES[static_cast<unsigned char>(d[p + 1])];
        const unsigned lo = HEX_DIGIT_VALUES[static_cast<unsigned char>(d[p + 2])];
        if ((hi | lo) > 15) break;
        const auto byte = static_cast<std::uint8_t>(hi * 16 + lo);
        // The usual separator, ", " and then more than the end, at a glance.
        if (n - p > 5 && d[p + 3] == ',' && d[p + 4] == ' ') {
            out[count++] = byte;
            p += 5;
            continue;
        }
        std::size_t q = p + 3;
        if (q < n && isNameChar(d[q])) break;
        while (q < n && isBlank(d[q])) ++q;
        const bool last = q == n || d[q] == ';';
        if (!last && d[q] != ',') break;
        out[count++] = byte;
        if (last) {
            p = q;
            ended = true;
            break;
        }
        p = q + 1;
        while (p < n && isBlank(d[p])) ++p;
    }
    if (count != 0) {
        ctx.output.extendInRoom(count);
        ctx.address += static_cast<std::int64_t>(count);
        ctx.parser.noteNumber();
    }
    return {p, ended};
}

// Items that are one number or one name, with only blanks and then a ',' or the end of the
// operand after them, are read here as the expression parser reads them, without it; anything
// else is left to the parser, from the item's start.
template <DataKind KIND>
[[gnu::noinline]] void dataItems(Context& ctx, Scanner& s, std::size_t p) {
    const std::string_view text = s.text();
    const char* const d = text.data();
    const std::size_t n = text.size();
    auto at = [&](std::size_t p) { return p < n ? d[p] : '\0'; };
    auto blanksFrom = [&](std::size_t p) {
        while (p < n && isBlank(d[p])) ++p;
        return p;
    };
    for (;;) {
        p = blanksFrom(p);
        if constexpr (KIND == DataKind::Byte) {
            if (at(p) == '$') {
                const HexRun run = hexByteRun(ctx, text, p);
                if (run.ended) {
                    s.setPosition(run.next);  // the end of the operand: nothing to report
                    return;
                }
                p = blanksFrom(run.next);
            }
        }
        const std::size_t start = p;
        const char c = at(p);
        std::size_t end = 0;  // after the item and its blanks, when read here
        if (isDigit(c) || c == '$') {
            std::int32_t value = 0;
            if (std::size_t e = commonNumberEnd(text, p, value); e != 0) {
                e = blanksFrom(e);
                if (!hasClass(at(e), CHAR_BINARY)) {
                    ctx.parser.noteNumber();
                    emitKnown<KIND>(ctx, value);
                    end = e;
                }
            }
        } else if (isNameStart(c)) {
            std::size_t e = p + 1;
            while (e < n && isNameChar(d[e])) ++e;
            const SymbolName name(text.substr(p, e - p), d);
            if (at(e) == ':') ++e;  // "jmp skip:"
            e = blanksFrom(e);
            if (!hasClass(at(e), CHAR_BINARY)) {
                const bool forwardBefore = ctx.beginFixupCandidate();
                const Value v = ctx.symbolValue(name);
                ctx.parser.noteValueOfName(name, v);
                emitRead<KIND>(ctx, text.substr(start, e - start), v, forwardBefore);
                end = e;
            }
        } else if (KIND == DataKind::Byte && (c == '"' || c == '\'')) {
            end = plainString(ctx, text, start);
            if (end == 0) {
                s.setPosition(start);
                ItemResult r = stringItem(ctx, s);
                if (r == ItemResult::Stop) return;
                if (r == ItemResult::Done) end = s.position();
            }
        }
        if (end == 0) {
            Value v;
            const bool forwardBefore = ctx.beginFixupCandidate();
            s.setPosition(start);
            if (!ctx.evaluate(s, v)) return;
            end = s.position();
            emitRead<KIND>(ctx, text.substr(start, end - start), v, forwardBefore);
        }
        if (ctx.fatal) return;
        p = blanksFrom(end);
        if (at(p) != ',') break;
        ++p;
    }
    s.setPosition(p);
    // Anything left is reported, also after a value error: the list was read whole.
    if (p < n && d[p] != ';') ctx.expectEnd(s);
}

template <DataKind KIND>
void dataList(Context& ctx, Scanner& s) {
    if (s.atEnd()) {
        ctx.definiteError("missing value");
        return;
    }
    dataItems<KIND>(ctx, s, s.position());
}

void storage(Context& ctx, Scanner& s, bool words) {
    Value count;
    if (!ctx.evaluate(s, count) || !ctx.requireKnown(count)) return;
    if (count.number < 0) {
        ctx.valueErrorWith([&] {
            return std::string(words ? "DSW" : "DSB") + " count " + std::to_string(count.number) +
                   " is negative";
        });
        return;
    }
    if (!words) {
        std::uint8_t fill;
        if (optionalFill(ctx, s, fill)) ctx.emitFill(count.number, fill);
        return;
    }
    std::uint8_t lo = ctx.fillValue, hi = ctx.fillValue;
    if (s.accept(',')) {
        Value v;
        if (!ctx.evaluate(s, v) || !ctx.requireKnown(v)) return;
        if (!fitsWord(v.number)) {
            ctx.valueErrorWith(
                [&] { return "fill value " + std::to_string(v.number) + " does not fit a word"; });
            return;
        }
        lo = static_cast<std::uint8_t>(v.number & 0xFF);
        hi = static_cast<std::uint8_t>((v.number >> 8) & 0xFF);
    }
    std::int64_t bytes = 2 * static_cast<std::int64_t>(count.number);
    if (lo == hi || ctx.inEnum) {  // in an ENUM only the address moves
        ctx.emitFill(bytes, lo);
        return;
    }
    if (!ctx.inEnum && static_cast<std::uint64_t>(bytes) > MAX_OUTPUT_BYTES - ctx.output.size()) {
        ctx.fatalError("output larger than 16 MiB");
        return;
    }
    for (std::int32_t i = 0; i < count.number; ++i) {
        ctx.emitByte(lo);
        ctx.emitByte(hi);
    }
}

}  // namespace

// A line of hex bytes alone is one run, without the reading of other items.
void doBytes(Context& ctx, Scanner& s, std::string_view) {
    const std::string_view text = s.text();
    std::size_t p = s.position();
    while (p < text.size() && isBlank(text[p])) ++p;
    if (p < text.size() && text[p] == '$') {
        const HexRun run = hexByteRun(ctx, text, p);
        if (run.ended) {
            s.setPosition(run.next);  // the end of the operand: nothing to report
            return;
        }
        if (run.next != p) {
            dataItems<DataKind::Byte>(ctx, s, run.next);
            return;
        }
    }
    dataList<DataKind::Byte>(ctx, s);
}

void doWords(Context& ctx, Scanner& s, std::string_view) { dataList<DataKind::Word>(ctx, s); }

void doLows(Context& ctx, Scanner& s, std::string_view) { dataList<DataKind::Low>(ctx, s); }

void doHighs(Context& ctx, Scanner& s, std::string_view) { dataList<DataKind::High>(ctx, s); }

// The pairs of hex digits from the cursor, stored straight into the output, which has room
// for them all when it has room for half the text left; up to the end of the operand or to
// what is not a pair, which is left to the caller.
void hexPairs(Context& ctx, Scanner& s) {
    const std::string_view text = s.text();
    const char* const d = text.data();
    const std::size_t n = text.size();
    std::size_t p = s.position();
    if (ctx.inEnum || !ctx.output.fitsInRoom((n - p) / 2)) return;
    std::uint8_t* const out = ctx.output.extendInRoom(0);  // the room after the output
    std::size_t count = 0;
    for (;;) {
        while (p < n && isBlank(d[p])) ++p;
        if (n - p < 2) break;
        const unsigned hi = HEX_DIGIT_VALUES[static_cast<unsigned char>(d[p])];
        const unsigned lo = HEX_DIGIT_VALUES[static_cast<unsigned char>(d[p + 1])];
        if ((hi | lo) > 15) break;
        out[count++] = static_cast<std::uint8_t>(hi * 16 + lo);
        p += 2;
    }
    ctx.output.extendInRoom(count);
    ctx.address += static_cast<std::int64_t>(count);
    s.setPosition(p);
}

void doHex(Context& ctx, Scanner& s, std::string_view) {
    if (s.atEnd()) {
        ctx.definiteError("HEX needs hex digits");
        return;
    }
    hexPairs(ctx, s);
    while (!s.atEnd()) {
        char hi = s.peek(), lo = s.peekAt(1);
        if (!isHexDigit(hi)) {
            ctx.definiteError("HEX expects hex digits, found " + quoteSource(s.upcoming()));
            return;
        }
        if (lo == '\0' || isBlank(lo) || lo == ';') {
            ctx.definiteError("HEX digits must come in pairs");
            return;
        }
        if (!isHexDigit(lo)) {
            s.advance();
            ctx.definiteError("HEX expects hex digits, found " + quoteSource(s.upcoming()));
            return;
        }
        s.advance(2);
        ctx.emitByte(static_cast<std::uint8_t>(hexValue(hi) * 16 + hexValue(lo)));
        if (ctx.fatal) return;
    }
}

void doDsb(Context& ctx, Scanner& s, std::string_view) { storage(ctx, s, false); }

void doDsw(Context& ctx, Scanner& s, std::string_view) { storage(ctx, s, true); }

void doIncbin(Context& ctx, Scanner& s, std::string_view) {
    std::string name;
    if (!fileName(ctx, s, name, true)) return;
    std::int64_t offset = 0, size = -1;
    if (s.accept(',')) {
        Value v;
        if (!ctx.evaluate(s, v) || !ctx.requireKnown(v)) return;
        offset = v.number;
        if (s.accept(',')) {
            if (!ctx.evaluate(s, v) || !ctx.requireKnown(v)) return;
            size = v.number;
            if (size < 0) {
                ctx.valueErrorWith(
                    [&] { return "INCBIN size " + std::to_string(size) + " is negative"; });
                return;
            }
        }
    }
    if (!s.atEnd()) {
        ctx.expectEnd(s);
        return;
    }
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    std::string full, shown;
    ctx.locateFile(name, full, shown);
    std::uint64_t fileSize = 0;
    const std::string* bytes = nullptr;
    LoadResult r = ctx.files.loadBinary(full, fileSize, bytes);
    if (r.status == LoadStatus::TooLarge) {
        ctx.definiteError("cannot read '" + name + "': larger than the 16 MiB the output may hold");
        return;
    }
    if (r.status != LoadStatus::Ok) {
        ctx.definiteError(loadFailureMessage(name, r));
        return;
    }
    std::int64_t total = static_cast<std::int64_t>(fileSize);
    if (offset < 0 || offset > total) {
        ctx.valueErrorWith([&] {
            return "INCBIN offset " + std::to_string(offset) + " is outside '" + name + "' (" +
                   std::to_string(total) + " bytes)";
        });
        return;
    }
    if (size < 0) size = total - offset;
    if (offset + size > total) {
        ctx.valueErrorWith([&] {
            return "INCBIN of " + std::to_string(size) + " bytes from offset " +
                   std::to_string(offset) + " runs past the end of '" + name + "' (" +
                   std::to_string(total) + " bytes)";
        });
        return;
    }
    ctx.emitBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()) + offset,
                  static_cast<std::size_t>(size));
}

}  // namespace asm6
