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

void dataList(Context& ctx, Scanner& s, DataKind kind) {
    if (s.atEnd()) {
        ctx.definiteError("missing value");
        return;
    }
    do {
        s.skipBlanks();
        char c = s.peek();
        if (kind == DataKind::Byte && (c == '"' || c == '\'')) {
            ItemResult r = stringItem(ctx, s);
            if (r == ItemResult::Stop || ctx.fatal) return;
            if (r == ItemResult::Done) continue;
        }
        Value v;
        bool forwardBefore = ctx.beginFixupCandidate();
        std::size_t start = s.position();
        if (!ctx.evaluate(s, v)) return;
        static constexpr Fixup::Kind KINDS[] = {Fixup::Kind::Byte, Fixup::Kind::Word,
                                                Fixup::Kind::Low, Fixup::Kind::High};
        if (ctx.tryFixup(KINDS[static_cast<int>(kind)], v,
                         s.text().substr(start, s.position() - start), ctx.output.size(),
                         forwardBefore)) {
            v = Value{0, true};  // a placeholder, filled in at the end of the pass
        }
        emitDatum(ctx, kind, v);
        if (ctx.fatal) return;
    } while (s.accept(','));
    ctx.expectEnd(s);  // also after a value error: the list was read whole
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

void doBytes(Context& ctx, Scanner& s, std::string_view) { dataList(ctx, s, DataKind::Byte); }

void doWords(Context& ctx, Scanner& s, std::string_view) { dataList(ctx, s, DataKind::Word); }

void doLows(Context& ctx, Scanner& s, std::string_view) { dataList(ctx, s, DataKind::Low); }

void doHighs(Context& ctx, Scanner& s, std::string_view) { dataList(ctx, s, DataKind::High); }

void doHex(Context& ctx, Scanner& s, std::string_view) {
    if (s.atEnd()) {
        ctx.definiteError("HEX needs hex digits");
        return;
    }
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
