// The changes that directives make to the state of the assembly: IF blocks, recordings of
// MACRO and REPT bodies, macro and EQU definitions, ENUM.
#include <memory>
#include <string>

#include "assembly_limits.h"
#include "context.h"

namespace asm6 {

void Context::ifNestedTooDeep() {
    fatalError("IF nested deeper than " + std::to_string(MAX_IF_NESTING));
}

void Context::missingIf(std::string_view directive) {
    definiteError(std::string(directive) + " without IF");
}

void Context::startRecordingMacro(MacroDefinition& macro) {
    recording.kind = Recording::Kind::Macro;
    recording.depth = 0;
    // depth counts the open frames, so depth - 1 is the index of the innermost one. At least one
    // frame must be open here.
    recording.frame = depth - 1;
    recording.where = current;
    recording.macro = &macro;
}

void Context::startRecordingRepeat(std::uint64_t count) {
    recording.kind = Recording::Kind::Repeat;
    recording.depth = 0;
    recording.frame = depth - 1;
    recording.where = current;
    // One buffer serves every REPT recording, so the lines of the one before must go. A macro's
    // own contents are emptied by doMacro instead.
    recording.repeatBody.clear();
    recording.repeatCount = count;
}

// Also returns a definition left by an earlier pass, so the caller must compare definedPass. The
// unique_ptr keeps each definition in place, and the raw pointers in macroIndex stay valid as
// macros grows.
MacroDefinition* Context::macroToDefine(std::string_view name) {
    auto it = macros.find(name);
    if (it != macros.end()) return it->second.get();
    if (macros.size() >= MAX_MACROS) {
        fatalError("more than " + std::to_string(MAX_MACROS) + " macro definitions");
        return nullptr;
    }
    it = macros.emplace(std::string(name), std::make_unique<MacroDefinition>()).first;
    it->second->name.assign(name);
    macroIndex.add(it->first, it->second.get());
    return it->second.get();
}

// Redefining a name replaces the text in place: equIndex points at the value inside equs, and that
// pointer stays right.
void Context::defineEqu(std::string_view name, std::string_view text) {
    auto it = equs.find(name);
    if (it == equs.end()) {
        it = equs.emplace(std::string(name), EquDefinition{}).first;
        equIndex.add(it->first, &it->second);
    }
    it->second.text.assign(text);
    it->second.definedPass = pass;
    ++equsThisPass;
}

// There is one slot for the saved address, so ENUM cannot nest. While inEnum is set, emitted bytes
// move the address without reaching the output: from $C010, ENUM $200 and three bytes lead to
// $203, and ENDE goes back to $C010.
void Context::beginEnum(std::int64_t start) {
    addressBeforeEnum = address;
    address = start;
    inEnum = true;
    enumWhere = current;
}

void Context::endEnum() {
    address = addressBeforeEnum;
    inEnum = false;
}

}  // namespace asm6
