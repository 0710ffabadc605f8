// Expressions: 32-bit signed values with the operator table of the syntax, parsed and evaluated
// in one go: unary operators and primaries by recursive descent, binary operators by
// precedence climbing, so that a lone name or number costs one look at the operator after it
// rather than a descent through every level. A value is "unknown" when
// it uses a symbol that has no value yet; unknown values flow through every operator, so that
// early passes can go on and later ones fill them in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scanner.h"

namespace asm6 {

struct Value {
    std::int32_t number = 0;
    bool known = true;
};

// What an expression may refer to. Implemented by the assembler's context.
class SymbolSource {
  public:
    virtual ~SymbolSource() = default;
    // The value of a named symbol; unknown when it has none yet.
    virtual Value symbol(const SymbolName& name) = 0;
    // The address of the current line ('$').
    virtual Value currentAddress() = 0;
    // Whether "+name" or "-name" has been seen as a nameless label, so "+name" in an operand
    // means that label and not a unary '+' on the symbol name.
    virtual bool isNamelessSpelling(std::string_view spelling) = 0;
    // The nearest nameless label of that spelling: before for '-', after for '+'.
    virtual Value nameless(std::string_view spelling) = 0;
};

enum class ExpressionError { None, Syntax, DivisionByZero };

class ExpressionParser {
  public:
    explicit ExpressionParser(SymbolSource& symbols) : symbols_(symbols) {}

    // Parses one expression at the scanner's cursor and leaves the cursor after it. False on an
    // error; then error() says what and message() says it in words.
    bool parse(Scanner& scanner, Value& result);
    // Continues a sum whose left operand is already in value: reads the "+ term" and "- term"
    // that follow, each term with what binds tighter than + and - (a string item's offset).
    bool parseAdditiveTail(Scanner& scanner, Value& value);

    // A name's value that a caller looked up itself, or a number, read without parse(): noted
    // as the parse of that name or number alone notes it.
    void noteValueOfName(const SymbolName& name, const Value& v) {
        firstUnknown_ = {};
        noteUnknown(name.text, v);
    }
    void noteNumber() { firstUnknown_ = {}; }

    ExpressionError error() const { return error_; }
    const std::string& message() const { return message_; }
    // The first name (or nameless spelling) without a value met by the last parse; the view
    // points into the scanned text.
    std::string_view firstUnknown() const { return firstUnknown_; }

  private:
    // Binary operators binding at least as tightly as minPrecedence, after the left operand v.
    bool binaryTail(Value& v, int minPrecedence);
    bool operand(Value& v, int minPrecedence);  // a unary expression and its tail
    bool term(Value& v);                        // a unary expression
    bool unary(Value& v);
    bool prefixed(Value& v, char op);
    bool primary(Value& v);
    void namedValue(Value& v);   // the name at the cursor and its value
    bool numberValue(Value& v);  // the number at the cursor
    [[gnu::noinline]] bool namelessReference(Value& v);
    [[gnu::cold]] [[gnu::noinline]] bool fail(std::string message);
    [[gnu::cold]] [[gnu::noinline]] bool failDivision(bool modulo);
    void noteUnknown(std::string_view name, const Value& v) {
        if (!v.known && firstUnknown_.empty()) firstUnknown_ = name;
    }

    SymbolSource& symbols_;
    Scanner* s_ = nullptr;
    int depth_ = 0;
    ExpressionError error_ = ExpressionError::None;
    std::string message_;
    std::string_view firstUnknown_;
    std::string quoteBuffer_;
};

}  // namespace asm6
