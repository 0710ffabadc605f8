#include "context.h"

#include <cstring>

#include "assembly_limits.h"
#include "directives.h"
#include "instruction_encoder.h"
#include "opcode_table.h"
#include "text_substitution.h"

namespace asm6 {

namespace fs = std::filesystem;

Context::Context(const AssembleOptions& o) : options(o) { frames.resize(MAX_NESTING + 1); }

void Context::run(std::uint32_t mainFile, AssemblyResult& result) {
    for (pass = 1; pass <= MAX_PASSES; ++pass) {
        beginPass();
        runPass(mainFile);
        result.passes = static_cast<int>(pass);
        if (fatal || diagnostics.definiteCount() >= MAX_REPORTED_ERRORS) {
            // The pass stopped early: only errors that do not hang on values are sure.
            diagnostics.keepOnlyDefinite();
            break;
        }
        bool symbolsMoved = symbols.settle(pass);
        bool labelsMoved = namelessLabels.settle();
        if (!(symbolsMoved || labelsMoved) || !usedForward) break;
        if (pass == MAX_PASSES) {
            diagnostics.add({}, 0,
                            "the addresses still change after " + std::to_string(MAX_PASSES) +
                                " passes (values that depend on each other?)",
                            true);
        }
    }
    result.errorCount = diagnostics.count();
    result.errors = diagnostics.kept();
    result.ok = diagnostics.count() == 0;
    if (result.ok) {
        if (options.listing) result.listing = listing.render(output);
        result.output = std::move(output);
    }
}

void Context::beginPass() {
    diagnostics.clear();
    linesThisPass = 0;
    fatal = false;
    usedForward = false;
    address = 0;
    orgSeen = false;
    fillValue = 0;
    output.clear();
    inEnum = false;
    conditionals.clear();
    recording.kind = Recording::Kind::None;
    scopeCounter = 0;
    localScope = ++scopeCounter;
    expansionFrames = 0;
    instructionSite = 0;
    depth = 0;
    namelessLabels.beginPass();
    equsThisPass = 0;
    listing.clear();
    for (const std::string& name : options.defines) {
        Symbol& s = symbols.obtain(0, name);
        s.kind = SymbolKind::Assigned;
        s.value = 1;
        s.known = true;
        s.definedPass = pass;
        s.fileId = 0;
        s.line = 0;
    }
}

void Context::runPass(std::uint32_t mainFile) {
    Frame& root = pushFrame(FrameKind::File);
    root.fileId = mainFile;
    root.text = files.get(mainFile).text;
    root.offset = 0;
    root.lineNumber = 0;
    SourceLine line;
    while (!fatal && nextLine(line)) {
        current = line;
        if (++linesThisPass > MAX_LINES_PER_PASS) {
            fatalError("more than 10000000 lines in one pass (macro and REPT lines counted)");
            break;
        }
        assembleLine(line);
        if (diagnostics.definiteCount() >= MAX_REPORTED_ERRORS) break;
    }
    if (!fatal && inEnum) addErrorAt(enumWhere, "ENUM without ENDE");
}

Frame& Context::pushFrame(FrameKind kind) {
    Frame& f = frames[depth++];
    f.kind = kind;
    f.ifBase = conditionals.size();
    f.next = 0;
    if (kind != FrameKind::File) ++expansionFrames;
    return f;
}

void Context::closeConditionals(const Frame& frame) {
    while (conditionals.size() > frame.ifBase) {
        addErrorAt(conditionals.back().where, "IF without ENDIF");
        conditionals.pop_back();
    }
}

void Context::endFrame(Frame& frame) {
    closeConditionals(frame);
    if (recording.kind != Recording::Kind::None && recording.frame == depth - 1) {
        addErrorAt(recording.where, recording.kind == Recording::Kind::Macro ? "MACRO without ENDM"
                                                                             : "REPT without ENDR");
        recording.kind = Recording::Kind::None;
    }
    if (frame.kind != FrameKind::File) --expansionFrames;
}

bool Context::nextLine(SourceLine& line) {
    while (depth > 0 && !fatal) {
        Frame& f = frames[depth - 1];
        if (f.kind == FrameKind::File) {
            if (f.offset < f.text.size()) {
                const char* start = f.text.data() + f.offset;
                std::size_t left = f.text.size() - f.offset;
                const void* newline = std::memchr(start, '\n', left);
                std::size_t length =
                    newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start)
                            : left;
                line.text = std::string_view(start, length);
                f.offset += length + 1;
                line.fileId = f.fileId;
                line.line = ++f.lineNumber;
                return true;
            }
        } else if (f.kind == FrameKind::Macro) {
            if (f.next < f.macro->body.size()) {
                SourceLine body = f.macro->body.line(f.next++);
                const std::vector<std::string>& params = f.macro->parameters;
                std::string_view none;
                auto argumentFor = [&](std::string_view name) -> const std::string_view* {
                    for (std::size_t i = 0; i < params.size(); ++i) {
                        if (params[i] == name)
                            return i < f.arguments.size() ? &f.arguments[i] : &none;
                    }
                    return nullptr;
                };
                line = body;
                if (!params.empty()) {
                    SubstituteStatus st = substituteNames(body.text, argumentFor, f.expanded,
                                                          MAX_EXPANDED_LINE_BYTES);
                    if (st == SubstituteStatus::TooLong) {
                        current = body;
                        fatalError("line too long after replacing the macro parameters");
                        return false;
                    }
                    if (st == SubstituteStatus::Changed) line.text = f.expanded;
                }
                return true;
            }
        } else {
            if (f.next < f.body.size()) {
                line = f.body.line(f.next++);
                return true;
            }
            if (f.remaining > 0) {
                closeConditionals(f);
                --f.remaining;
                f.next = 0;
                f.scope = ++scopeCounter;
                if (++linesThisPass > MAX_LINES_PER_PASS) {
                    fatalError(
                        "more than 10000000 lines in one pass (macro and REPT lines counted)");
                    return false;
                }
                continue;
            }
        }
        endFrame(f);
        --depth;
    }
    return false;
}

void Context::addError(std::string message, bool definite) {
    lineHadError = true;
    if (!diagnostics.wantsMore()) {
        diagnostics.add({}, 0, {}, definite);  // counted only
        return;
    }
    diagnostics.add(files.displayName(current.fileId), current.line, std::move(message), definite);
}

void Context::addErrorAt(const SourceLine& where, std::string message) {
    SourceLine saved = current;
    current = where;
    addError(std::move(message), true);
    current = saved;
}

void Context::valueError(std::string message) { addError(std::move(message), false); }
void Context::definiteError(std::string message) { addError(std::move(message), true); }
void Context::fatalError(std::string message) {
    addError(std::move(message), true);
    fatal = true;
}

bool Context::evaluate(Scanner& s, Value& v) {
    if (parser.parse(s, v)) return true;
    if (parser.error() == ExpressionError::DivisionByZero) {
        valueError(parser.message());
    } else {
        definiteError(parser.message());
    }
    return false;
}

bool Context::requireKnown(const Value& v) {
    if (v.known) return true;
    if (!wantsMessage()) {
        valueError({});
        return false;
    }
    std::string_view name = parser.firstUnknown();
    if (name.empty()) {
        valueError("value not known");
    } else if (name[0] == '-') {
        valueError("no nameless label '" + std::string(name) + "' before this line");
    } else if (name[0] == '+') {
        valueError("no nameless label '" + std::string(name) + "' after this line");
    } else {
        valueError("undefined symbol " + quoteSource(name));
    }
    return false;
}

void Context::expectEnd(Scanner& s) {
    if (!s.atEnd()) definiteError("unexpected " + quoteSource(s.upcoming()) + " after the operand");
}

void Context::emitByte(std::uint8_t b) {
    if (!inEnum) {
        if (output.size() >= MAX_OUTPUT_BYTES) {
            fatalError("output larger than 16 MiB");
            return;
        }
        output.push_back(b);
    }
    ++address;
}

void Context::emitBytes(const std::uint8_t* bytes, std::size_t count) {
    if (!inEnum) {
        if (count > MAX_OUTPUT_BYTES - output.size()) {
            fatalError("output larger than 16 MiB");
            return;
        }
        output.insert(output.end(), bytes, bytes + count);
    }
    address += static_cast<std::int64_t>(count);
}

bool Context::emitFill(std::int64_t count, std::uint8_t value) {
    if (count <= 0) return true;
    if (!inEnum) {
        if (static_cast<std::uint64_t>(count) > MAX_OUTPUT_BYTES - output.size()) {
            fatalError("output larger than 16 MiB");
            return false;
        }
        output.insert(output.end(), static_cast<std::size_t>(count), value);
    }
    advanceAddress(count);
    return true;
}

void Context::advanceAddress(std::int64_t count) {
    address += count;
    if (address > 0xFFFFFFFFll) fatalError("address beyond $FFFFFFFF");
}

Symbol* Context::findVisible(std::string_view name) {
    if (expansionFrames > 0) {
        for (std::size_t i = depth; i-- > 0;) {
            const Frame& f = frames[i];
            if (f.kind == FrameKind::File) continue;
            Symbol* s = symbols.find(f.scope, name);
            if (s != nullptr && SymbolTable::visible(*s, pass)) return s;
        }
    }
    Symbol* s = symbols.find(name[0] == '@' ? localScope : 0, name);
    return (s != nullptr && SymbolTable::visible(*s, pass)) ? s : nullptr;
}

Value Context::symbol(std::string_view name) {
    Symbol* s = findVisible(name);
    if (s == nullptr) {
        usedForward = true;
        return Value{0, false};
    }
    if (s->definedPass != pass || !s->known) usedForward = true;
    return Value{s->value, s->known};
}

Value Context::currentAddress() {
    return Value{static_cast<std::int32_t>(static_cast<std::uint32_t>(currentAddressStart)), true};
}

bool Context::isNamelessSpelling(std::string_view spelling) {
    return namelessLabels.isSpelling(spelling);
}

Value Context::nameless(std::string_view spelling) {
    if (spelling[0] == '-') return namelessLabels.before(spelling);
    usedForward = true;
    return namelessLabels.after(spelling);
}

bool Context::isDefinedNow(std::string_view name) {
    if (auto it = equs.find(name); it != equs.end() && it->second.definedPass == pass) return true;
    Symbol* s = findVisible(name);
    return s != nullptr && s->definedPass == pass;
}

namespace {

std::string whereText(const SourceFiles& files, std::uint32_t fileId, std::uint32_t line) {
    if (line == 0) return "on the command line";
    return "at " + files.displayName(fileId) + ":" + std::to_string(line);
}

}  // namespace

void Context::defineLabel(std::string_view name) {
    bool local = name[0] == '@';
    std::uint32_t scope = local ? localScope : 0;
    if (expansionFrames > 0) {
        for (std::size_t i = depth; i-- > 0;) {
            if (frames[i].kind != FrameKind::File) {
                scope = frames[i].scope;
                break;
            }
        }
    }
    if (auto it = equs.find(name); it != equs.end() && it->second.definedPass == pass) {
        definiteError(quoteSource(name) + " is already defined with EQU");
        return;
    }
    Symbol& sym = symbols.obtain(scope, name);
    if (sym.definedPass == pass) {
        definiteError(quoteSource(name) + " is already defined " +
                      whereText(files, sym.fileId, sym.line));
        return;
    }
    sym.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(address));
    sym.known = true;
    sym.kind = SymbolKind::Label;
    sym.definedPass = pass;
    sym.fileId = current.fileId;
    sym.line = current.line;
    if (!local && expansionFrames == 0) localScope = ++scopeCounter;
}

void Context::assign(std::string_view name, const Value& v) {
    if (auto it = equs.find(name); it != equs.end() && it->second.definedPass == pass) {
        definiteError(quoteSource(name) + " is already defined with EQU");
        return;
    }
    Symbol* target = nullptr;
    if (expansionFrames > 0) {
        for (std::size_t i = depth; i-- > 0 && target == nullptr;) {
            if (frames[i].kind == FrameKind::File) continue;
            Symbol* s = symbols.find(frames[i].scope, name);
            if (s != nullptr && s->definedPass == pass) target = s;
        }
    }
    if (target == nullptr) target = &symbols.obtain(name[0] == '@' ? localScope : 0, name);
    if (target->definedPass == pass && target->kind == SymbolKind::Label) {
        definiteError(quoteSource(name) + " is already defined " +
                      whereText(files, target->fileId, target->line) + " as a label");
        return;
    }
    if (target->definedPass != pass) {
        target->fileId = current.fileId;
        target->line = current.line;
    }
    target->kind = SymbolKind::Assigned;
    target->value = v.number;
    target->known = v.known;
    target->definedPass = pass;
}

void Context::includeFile(std::string_view name) {
    if (depth > MAX_NESTING) {
        fatalError("INCLUDE nested deeper than 64");
        return;
    }
    std::string cleaned(name);
    for (char& c : cleaned) {
        if (c == '\\') c = '/';
    }
    fs::path relative = fs::path(cleaned);
    const SourceFile& includer = files.get(current.fileId);
    fs::path full = relative.is_absolute() ? relative : includer.folder / relative;
    fs::path shown =
        relative.is_absolute() ? relative : fs::path(includer.displayName).parent_path() / relative;
    std::uint32_t id = 0;
    LoadResult r = files.loadSource(full, shown.lexically_normal().string(), id);
    if (r.status != LoadStatus::Ok) {
        definiteError(loadFailureMessage(cleaned, r));
        return;
    }
    for (std::size_t i = 0; i < depth; ++i) {
        if (frames[i].kind == FrameKind::File && frames[i].fileId == id) {
            fatalError("include cycle: " + quoteSource(cleaned) + " is already being assembled");
            return;
        }
    }
    Frame& f = pushFrame(FrameKind::File);
    f.fileId = id;
    f.text = files.get(id).text;
    f.offset = 0;
    f.lineNumber = 0;
}

void Context::callMacro(const MacroDefinition& macro, Scanner& s) {
    if (depth > MAX_NESTING) {
        fatalError("macro calls nested deeper than 64 (does " + quoteSource(macro.name) +
                   " call itself?)");
        return;
    }
    std::string_view args = s.restOfOperand();
    s.setPosition(s.text().size());
    Frame& f = pushFrame(FrameKind::Macro);
    f.macro = &macro;
    f.scope = ++scopeCounter;
    f.argumentText.assign(args);
    f.arguments.clear();
    std::string_view text = f.argumentText;
    std::size_t p = 0, start = 0;
    int parens = 0;
    while (!text.empty() && p <= text.size()) {
        char c = p < text.size() ? text[p] : ',';
        if (p < text.size() && (c == '"' || c == '\'')) {
            std::size_t q = p + 1;
            while (q < text.size() && text[q] != c) q += (text[q] == '\\') ? 2 : 1;
            p = q + 1;
            continue;
        }
        if (c == '(') ++parens;
        if (c == ')' && parens > 0) --parens;
        if (c == ',' && (parens == 0 || p == text.size())) {
            std::string_view arg = text.substr(start, p - start);
            while (!arg.empty() && isBlank(arg.front())) arg.remove_prefix(1);
            while (!arg.empty() && isBlank(arg.back())) arg.remove_suffix(1);
            f.arguments.push_back(arg);
            start = p + 1;
        }
        ++p;
    }
    if (f.arguments.size() > macro.parameters.size()) {
        std::size_t wanted = macro.parameters.size();
        definiteError("macro " + quoteSource(macro.name) + " takes " + std::to_string(wanted) +
                      (wanted == 1 ? " parameter" : " parameters") + ", not " +
                      std::to_string(f.arguments.size()));
        --expansionFrames;
        --depth;
    }
}

void Context::startRepeat(RecordedBlock& body, std::uint64_t count) {
    if (count == 0) return;
    if (body.size() == 0) {
        linesThisPass += count;  // an empty body still costs its repetitions
        if (linesThisPass > MAX_LINES_PER_PASS) {
            fatalError("more than 10000000 lines in one pass (macro and REPT lines counted)");
        }
        return;
    }
    if (depth > MAX_NESTING) {
        fatalError("REPT nested deeper than 64");
        return;
    }
    Frame& f = pushFrame(FrameKind::Repeat);
    std::swap(f.body, body);
    f.remaining = count - 1;
    f.scope = ++scopeCounter;
}

bool Context::replaceEqus(std::string_view& text) {
    {
        Scanner t(text);
        if (!t.name().empty() && t.acceptWord("EQU")) return true;  // a definition stays as written
    }
    std::string_view with;
    auto equFor = [&](std::string_view name) -> const std::string_view* {
        auto it = equs.find(name);
        if (it == equs.end() || it->second.definedPass != pass) return nullptr;
        with = it->second.text;
        return &with;
    };
    std::string* buffers[2] = {&scratch, &scratch2};
    for (int round = 0; round < MAX_EQU_ROUNDS; ++round) {
        std::string& out = *buffers[round & 1];
        SubstituteStatus st = substituteNames(text, equFor, out, MAX_EXPANDED_LINE_BYTES);
        if (st == SubstituteStatus::Unchanged) return true;
        if (st == SubstituteStatus::TooLong) {
            definiteError("line too long after EQU replacement");
            return false;
        }
        text = out;
    }
    definiteError("EQU replacement does not end (does an EQU refer to itself?)");
    return false;
}

namespace {

// The first word of a line that may have a label: "label: WORD", "label WORD" or "WORD".
std::string_view keyWord(Scanner& s, std::string_view& second) {
    std::string_view first = s.name();
    if (s.peek() == ':') s.advance();
    second = s.name();
    return first;
}

std::string_view withoutDot(std::string_view w) {
    return (!w.empty() && w[0] == '.') ? w.substr(1) : w;
}

}  // namespace

void Context::handleSkippedLine(std::string_view text) {
    Scanner s(text);
    std::string_view word = s.name();
    if (s.peek() == ':') {
        s.advance();
        word = s.name();
    }
    const Directive* d = findDirective(word);
    if (d == nullptr || !d->conditional) {
        d = findDirective(s.name());  // "label IF ..." without a colon
        if (d == nullptr || !d->conditional) return;
    }
    d->handler(*this, s, word);
}

void Context::handleRecordedLine(const SourceLine& line) {
    std::string_view text = line.text.substr(0, commentStart(line.text));
    Scanner s(text);
    std::string_view second;
    std::string_view first = keyWord(s, second);
    bool isMacro = recording.kind == Recording::Kind::Macro;
    std::string_view opener = isMacro ? "MACRO" : "REPT";
    std::string_view closer = isMacro ? "ENDM" : "ENDR";
    auto is = [&](std::string_view w) {
        return equalsIgnoreCase(withoutDot(first), w) || equalsIgnoreCase(withoutDot(second), w);
    };
    if (options.listing) listing.note(address, output.size(), 0, line.text);
    if (is(opener)) {
        ++recording.depth;
    } else if (is(closer)) {
        if (recording.depth == 0) {
            recording.kind = Recording::Kind::None;
            if (!isMacro) startRepeat(recording.repeatBody, recording.repeatCount);
            return;
        }
        --recording.depth;
    }
    if (isMacro) {
        recording.macro->body.add(SourceLine{text, line.fileId, line.line});
    } else {
        recording.repeatBody.add(SourceLine{text, line.fileId, line.line});
    }
}

void Context::assembleLine(const SourceLine& line) {
    if (recording.kind != Recording::Kind::None) {
        handleRecordedLine(line);
        return;
    }
    std::string_view text = line.text.substr(0, commentStart(line.text));
    if (skipping()) {
        handleSkippedLine(text);
        return;
    }
    lineHadError = false;
    currentAddressStart = address;
    currentOutputStart = output.size();
    if (equsThisPass > 0 && !replaceEqus(text)) return;

    auto noteListing = [&] {
        if (options.listing) {
            listing.note(currentAddressStart, currentOutputStart,
                         output.size() - currentOutputStart, line.text);
        }
    };
    Scanner s(text);
    s.skipBlanks();
    char c = s.peek();
    if (c == '+' || c == '-') {
        std::size_t start = s.position();
        while (s.peek() == c) s.advance();
        if (isNameStart(s.peek()) && s.peek() != '@') {
            while (isNameChar(s.peek())) s.advance();
        }
        std::string_view spelling = text.substr(start, s.position() - start);
        if (s.peek() == ':') s.advance();
        if (s.peek() != '\0' && !isBlank(s.peek()) && s.peek() != ';') {
            definiteError("malformed line: " + quoteSource(text.substr(start)));
            return;
        }
        namelessLabels.define(spelling, static_cast<std::int32_t>(address));
    } else if (c == '$') {
        s.advance();
        if (s.accept('=') && s.peek() != '=') {
            findDirective("BASE")->handler(*this, s, "BASE");
            if (!lineHadError) expectEnd(s);
        } else {
            definiteError("malformed line: " + quoteSource(text));
        }
        noteListing();
        return;
    } else if (isNameStart(c) || c == '.') {
        std::string_view word = s.name();
        if (s.peek() == ':') {
            s.advance();
            if (word[0] == '.') {
                definiteError("a label cannot start with '.': " + quoteSource(word));
                return;
            }
            defineLabel(word);
        } else {
            std::size_t afterWord = s.position();
            bool assignment = s.accept('=') && s.peek() != '=';
            if (!assignment) s.setPosition(afterWord);
            bool equ = !assignment && s.acceptWord("EQU");
            if (assignment || equ) {
                if (word[0] == '.') {
                    definiteError("a name cannot start with '.': " + quoteSource(word));
                    return;
                }
                findDirective(assignment ? "=" : "EQU")->handler(*this, s, word);
                if (!lineHadError) expectEnd(s);
                noteListing();
                return;
            }
            s.setPosition(afterWord);
            bool known = (word[0] != '.' && findInstruction(word) != nullptr) ||
                         findDirective(word) != nullptr;
            if (!known && word[0] != '.') {
                auto it = macros.find(word);
                known = it != macros.end() && it->second->definedPass == pass;
            }
            if (known) {
                statement(s, word);
                noteListing();
                return;
            }
            if (word[0] == '.') {
                definiteError("unknown directive " + quoteSource(word));
                return;
            }
            defineLabel(word);
        }
    } else if (!s.atEnd()) {
        definiteError("unexpected " + quoteSource(s.upcoming()) + " at the start of the line");
        return;
    }
    if (!s.atEnd()) {
        std::size_t at = s.position();
        std::string_view word = s.name();
        if (word.empty()) {
            s.setPosition(at);
            definiteError("expected an instruction or directive, found " +
                          quoteSource(s.upcoming()));
            return;
        }
        statement(s, word);
    }
    noteListing();
}

void Context::statement(Scanner& s, std::string_view word) {
    const Instruction* instruction = word[0] != '.' ? findInstruction(word) : nullptr;
    if (instruction != nullptr) {
        encodeInstruction(*this, *instruction, s);
    } else if (const Directive* d = findDirective(word)) {
        d->handler(*this, s, word);
    } else if (auto it = macros.find(word); it != macros.end() && word[0] != '.') {
        if (it->second->definedPass != pass) {
            definiteError("macro " + quoteSource(word) + " is used before its definition");
            return;
        }
        callMacro(*it->second, s);
        return;
    } else {
        definiteError("unknown instruction or directive " + quoteSource(word));
        return;
    }
    if (!lineHadError) expectEnd(s);
}

}  // namespace asm6
