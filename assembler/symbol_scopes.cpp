// The scope rules of names: which symbol a name means on the current line, and where a new
// label or assignment goes.
#include <unordered_map>

#include "assembly_limits.h"
#include "context.h"

namespace asm6 {

Symbol* Context::findVisibleInExpansions(const SymbolName& name) {
    for (std::size_t i = depth; i-- > 0;) {
        const Frame& f = frames[i];
        if (f.kind == FrameKind::File || !symbols.mayHave(f.scope)) continue;  // most have none
        Symbol* s = symbols.find(f.scope, name);
        if (s != nullptr && SymbolTable::visible(*s, pass)) return s;
    }
    return findVisibleOutside(name);
}

Value Context::symbol(const SymbolName& name) { return symbolValue(name); }

Value Context::currentAddress() {
    return Value{static_cast<std::int32_t>(static_cast<std::uint32_t>(currentAddressStart)), true};
}

bool Context::isNamelessSpelling(std::string_view spelling) {
    return namelessLabels.isSpelling(spelling);
}

Value Context::nameless(std::string_view spelling) {
    sawNameless = true;
    bool back = spelling[0] == '-';
    if (resolvingFixup) {  // the labels the line meant then
        for (std::size_t i = 0; i < resolvingNamelessCount; ++i) {
            const KeptNamelessUse& use = resolvingNameless[i];
            if (std::string_view(fixupText).substr(use.text, use.length) == spelling) {
                return namelessLabels.at(spelling, use.index);
            }
        }
        return Value{0, false};
    }
    std::uint32_t seen = 0;
    const Value v = namelessLabels.nearest(spelling, back, seen);
    if (pass == 1 && (!back || seen > 0)) {
        namelessUses.push_back({spelling, back ? seen - 1 : seen});
    }
    if (!back) usedForward = true;
    return v;
}

bool Context::isDefinedNow(std::string_view name) {
    if (equDefinedNow(name)) return true;
    Symbol* s = findVisible(SymbolName(name));
    return s != nullptr && s->definedPass == pass;
}

namespace {

std::string whereText(const SourceFiles& files, std::uint32_t fileId, std::uint32_t line) {
    if (line == 0) return "on the command line";
    return "at " + files.displayName(fileId) + ":" + std::to_string(line);
}

}  // namespace

bool Context::equDefinedNow(std::string_view name) {
    if (equs.empty()) return false;
    auto it = equs.find(name);
    return it != equs.end() && it->second.definedPass == pass;
}

bool Context::roomForSymbol(std::uint32_t scope, const SymbolName& name) {
    if (symbols.size() < MAX_SYMBOLS || symbols.find(scope, name) != nullptr) return true;
    fatalError("more than 1000000 symbols (labels in a long REPT?)");
    return false;
}

Frame& Context::innermostExpansion() {
    std::size_t i = depth;
    while (frames[--i].kind == FrameKind::File) {
    }
    return frames[i];
}

void Context::labelIsEqu(std::string_view name) {
    definiteError(quoteSource(name) + " is already defined with EQU");
}

void Context::labelDefinedTwice(std::string_view name, const Symbol& earlier) {
    definiteError(quoteSource(name) + " is already defined " +
                  whereText(files, earlier.fileId, earlier.line));
}

void Context::defineLabel(std::string_view name) {
    // Most labels: outside expansions, in a program without EQU, made or found in a table
    // with room. No call on that path, so little to save and restore.
    if (expansionFrames > 0 || !equs.empty() || symbols.size() >= MAX_SYMBOLS) [[unlikely]]
        return defineLabelSlowly(name);
    const bool local = name[0] == '@';
    const SymbolName key(name);
    const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(address));
    auto fresh = [&] {
        return Symbol{value, true, SymbolKind::Label, false, pass, current.fileId, current.line, 0,
                      0,     0};
    };
    bool made = false;
    Symbol* sym = symbols.obtainQuickly(local ? localScope : 0, key, fresh, made);
    if (sym == nullptr) [[unlikely]]
        return defineLabelSlowly(name);
    if (!made) {
        if (sym->definedPass == pass) return labelDefinedTwice(name, *sym);
        sym->value = value;
        sym->known = true;
        sym->kind = SymbolKind::Label;
        sym->definedPass = pass;
        sym->fileId = current.fileId;
        sym->line = current.line;
    }
    if (!local) localScope = ++scopeCounter;
}

void Context::defineLabelSlowly(std::string_view name) {
    const bool local = name[0] == '@';
    Frame* const expansion = expansionFrames > 0 ? &innermostExpansion() : nullptr;
    const std::uint32_t scope = expansion != nullptr ? expansion->scope : local ? localScope : 0;
    if (equDefinedNow(name)) {
        labelIsEqu(name);
        return;
    }
    const SymbolName key(name);
    if (symbols.size() >= MAX_SYMBOLS && !roomForSymbol(scope, key)) return;
    Symbol& sym = symbols.obtain(scope, key);
    if (expansion != nullptr && !expansion->scopeHasSymbols) {
        expansion->scopeHasSymbols = true;
        --emptyScopeFrames;
    }
    if (sym.definedPass == pass) {
        labelDefinedTwice(name, sym);
        return;
    }
    sym.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(address));
    sym.known = true;
    sym.kind = SymbolKind::Label;
    sym.definedPass = pass;
    sym.fileId = current.fileId;
    sym.line = current.line;
    if (expansion == nullptr && !local) localScope = ++scopeCounter;
}

Symbol* Context::assign(std::string_view name, const Value& v) {
    if (equDefinedNow(name)) {
        definiteError(quoteSource(name) + " is already defined with EQU");
        return nullptr;
    }
    Symbol* target = nullptr;
    SymbolName key(name);
    if (expansionFrames > 0) {
        for (std::size_t i = depth; i-- > 0 && target == nullptr;) {
            if (frames[i].kind == FrameKind::File) continue;
            Symbol* s = symbols.find(frames[i].scope, key);
            if (s != nullptr && s->definedPass == pass) target = s;
        }
    }
    if (target == nullptr) {
        std::uint32_t scope = name[0] == '@' ? localScope : 0;
        if (!roomForSymbol(scope, key)) return nullptr;
        target = &symbols.obtain(scope, key);
    }
    if (target->definedPass == pass && target->kind == SymbolKind::Label) {
        definiteError(quoteSource(name) + " is already defined " +
                      whereText(files, target->fileId, target->line) + " as a label");
        return nullptr;
    }
    if (target->definedPass != pass) {
        target->fileId = current.fileId;
        target->line = current.line;
    } else {
        target->reassignedPass = pass;
    }
    target->kind = SymbolKind::Assigned;
    target->value = v.number;
    target->known = v.known;
    target->definedPass = pass;
    return target;
}

void Context::defer(Symbol& symbol, std::string_view expression) {
    DeferredAssignment d{&symbol, std::string(expression), {}, localScope, currentAddressStart};
    for (std::size_t i = 0; i < depth; ++i) {
        if (frames[i].kind != FrameKind::File) d.scopes.push_back(frames[i].scope);
    }
    deferred.push_back(std::move(d));
}

void Context::solveDeferred() {
    if (deferred.empty()) return;
    // A worklist: a definition that is still unknown waits for the first unknown symbol it
    // names and is tried again once that one gets its value, so every definition is tried
    // about as often as it names such symbols, whatever the order of the chain.
    bool savedForward = usedForward;
    // The frames a pass stopped in (at its limit of errors) are overwritten by enterScopes,
    // which leaves every scope it sets up to be looked in.
    emptyScopeFrames = 0;
    std::unordered_map<const Symbol*, std::vector<std::size_t>> waiting;
    std::vector<std::size_t> queue;
    for (std::size_t i = 0; i < deferred.size(); ++i) queue.push_back(i);  // the last on top
    while (!queue.empty() && !fatal) {
        DeferredAssignment& d = deferred[queue.back()];
        queue.pop_back();
        Symbol& sym = *d.symbol;
        if (sym.known || sym.definedPass != pass || sym.reassignedPass == pass) continue;
        if (!addWork(WORK_PER_BYTE * d.text.size() + WORK_PER_LINE)) break;
        enterScopes(d.scopes.data(), d.scopes.size(), d.localScope, d.address);
        Scanner s(d.text);
        Value v;
        if (!parser.parse(s, v)) continue;
        if (v.known) {
            sym.value = v.number;
            sym.known = true;
            if (auto it = waiting.find(&sym); it != waiting.end()) {
                queue.insert(queue.end(), it->second.begin(), it->second.end());
                waiting.erase(it);
            }
            continue;
        }
        std::string_view name = parser.firstUnknown();
        if (name.empty()) continue;
        const Symbol* blocker = findVisible(SymbolName(name));
        if (blocker != nullptr && blocker->definedPass == pass && !blocker->known) {
            waiting[blocker].push_back(static_cast<std::size_t>(&d - deferred.data()));
        }
    }
    leaveScopes();
    // One still unknown makes a second pass, which reports it.
    for (const DeferredAssignment& d : deferred) {
        // A name given another value later in the pass: which one a line between meant is for
        // a second pass to say.
        bool reassigned = d.symbol->reassignedPass == pass;
        if ((reassigned || !d.symbol->known) && d.symbol->definedPass == pass && pass == 1) {
            anotherPass = true;
        }
    }
    deferred.clear();
    usedForward = savedForward;
}

}  // namespace asm6
