// The mnemonic and directive lookups: every name is found in any case, and no other word is,
// however close (the lookups hash the word, so near misses land on real entries).
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "directive_handlers.h"
#include "directives.h"
#include "opcode_table.h"

namespace {

const std::set<std::string> MNEMONICS = {
    "ADC", "AND", "ASL", "BCC", "BCS", "BEQ", "BIT", "BMI", "BNE", "BPL", "BRK", "BVC",
    "BVS", "CLC", "CLD", "CLI", "CLV", "CMP", "CPX", "CPY", "DEC", "DEX", "DEY", "EOR",
    "INC", "INX", "INY", "JMP", "JSR", "LDA", "LDX", "LDY", "LSR", "NOP", "ORA", "PHA",
    "PHP", "PLA", "PLP", "ROL", "ROR", "RTI", "RTS", "SBC", "SEC", "SED", "SEI", "STA",
    "STX", "STY", "TAX", "TAY", "TSX", "TXA", "TXS", "TYA"};

const std::set<std::string> DIRECTIVE_NAMES = {
    "=",       "ALIGN",  "BASE",      "BIN",  "BYTE",  "DB",    "DC.B",   "DC.W",
    "DCB",     "DCW",    "DH",        "DL",   "DS.B",  "DS.W",  "DSB",    "DSW",
    "DW",      "ELSE",   "ELSEIF",    "ENDE", "ENDIF", "ENDM",  "ENDR",   "ENUM",
    "EQU",     "ERROR",  "FILLVALUE", "HEX",  "IF",    "IFDEF", "IFNDEF", "INCBIN",
    "INCLUDE", "INCSRC", "MACRO",     "ORG",  "PAD",   "REPT",  "WORD"};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(AssemblerLookup, EveryMnemonicInAnyCase) {
    for (const std::string& m : MNEMONICS) {
        for (const std::string& w : {m, lower(m), lower(m.substr(0, 1)) + m.substr(1)}) {
            const asm6::Instruction* i = asm6::findInstruction(w);
            ASSERT_NE(i, nullptr) << w;
            EXPECT_EQ(i->mnemonic, m) << w;
        }
    }
}

TEST(AssemblerLookup, NoOtherThreeCharacterWordIsAMnemonic) {
    // Every word of three characters from letters and the characters next to them in ASCII,
    // whose case bit would make them letters if it were simply cleared.
    std::string alphabet = "@[`{_0";
    for (char c = 'A'; c <= 'Z'; ++c) alphabet += {c, static_cast<char>(c + 32)};
    for (char a : alphabet) {
        for (char b : alphabet) {
            for (char c : alphabet) {
                std::string w = {a, b, c};
                std::string upper = w;
                for (char& ch : upper) ch = static_cast<char>(std::toupper(ch));
                bool expected = MNEMONICS.count(upper) == 1;
                EXPECT_EQ(asm6::findInstruction(w) != nullptr, expected) << w;
            }
        }
    }
    for (const char* w : {"", "L", "LD", "LDAA", "LDA ", " LDA", "LD\xC1"}) {
        EXPECT_EQ(asm6::findInstruction(w), nullptr) << w;
    }
}

TEST(AssemblerLookup, EveryDirectiveInAnyCaseWithOrWithoutDot) {
    for (const std::string& d : DIRECTIVE_NAMES) {
        for (const std::string& w : {d, lower(d), "." + d, "." + lower(d)}) {
            const asm6::Directive* found = asm6::findDirective(w);
            ASSERT_NE(found, nullptr) << w;
            EXPECT_EQ(found->name, d) << w;
        }
    }
}

// Each directive name with one character dropped, doubled, changed or added, and the empty word.
std::set<std::string> nearDirectiveNames() {
    std::set<std::string> probes = {"", ".", "..", "==", ".=.", "FILLVALUES", "INCLUDES"};
    for (const std::string& d : DIRECTIVE_NAMES) {
        for (std::size_t i = 0; i <= d.size(); ++i) {
            if (i < d.size()) {
                probes.insert(d.substr(0, i) + d.substr(i + 1));
                probes.insert(d.substr(0, i) + d[i] + d.substr(i));
                for (char c : {'A', 'E', 'Z', '.', '1', '@'}) {
                    probes.insert(d.substr(0, i) + c + d.substr(i + 1));
                }
            }
            for (char c : {'A', 'S', '.', '_'}) probes.insert(d.substr(0, i) + c + d.substr(i));
        }
    }
    return probes;
}

TEST(AssemblerLookup, NoOtherWordIsADirective) {
    for (const std::string& w : nearDirectiveNames()) {
        std::string upper = w;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        std::string bare = !upper.empty() && upper[0] == '.' ? upper.substr(1) : upper;
        bool expected = DIRECTIVE_NAMES.count(bare) == 1;
        EXPECT_EQ(asm6::findDirective(w) != nullptr, expected) << "'" << w << "'";
    }
}

// Each directive name with the case bit (0x20) of one character flipped: the lookups compare
// words with that bit set, which must make only letters match in either case ('.' and '=' have
// the bit; with it cleared they are control characters).
std::set<std::string> caseBitFlips() {
    std::set<std::string> words;
    for (const std::string& d : DIRECTIVE_NAMES) {
        for (std::size_t i = 0; i < d.size(); ++i) {
            std::string w = d;
            w[i] = static_cast<char>(w[i] ^ 0x20);
            words.insert(w);
        }
    }
    return words;
}

TEST(AssemblerLookup, OnlyLettersMatchInEitherCase) {
    for (const std::string& d : DIRECTIVE_NAMES) {
        for (std::size_t i = 0; i < d.size(); ++i) {
            std::string w = d;
            w[i] = static_cast<char>(w[i] ^ 0x20);
            const asm6::Directive* found = asm6::findDirective(w);
            if (std::isalpha(static_cast<unsigned char>(d[i]))) {
                ASSERT_NE(found, nullptr) << w;
                EXPECT_EQ(found->name, d) << w;
            } else {
                EXPECT_EQ(found, nullptr) << w;
            }
        }
    }
}

// Lines skipped by IF look for IF and its kin through a lookup of their own: it must find
// exactly what the whole table finds among them, for every word, including the characters
// next to the letters whose case bit would make them letters and bytes with the high bit set.
TEST(AssemblerLookup, ConditionalLookupAgreesWithTheWholeTable) {
    std::set<std::string> words = nearDirectiveNames();
    words.merge(caseBitFlips());
    for (const std::string& d : DIRECTIVE_NAMES) {
        for (const std::string& w : {d, lower(d), "." + d, ". " + lower(d), lower(d) + " "}) {
            words.insert(w);
        }
    }
    for (const char* w : {"I`", "I{", "i@", "IF\xC6",
                          "\xC9"
                          "F",
                          "E\xCC"
                          "SE",
                          "ENDIF\xC6", "ifn", "IFNDEFX", "ELSEIFX", "@F", "[F"}) {
        words.insert(w);
    }
    int conditionals = 0;
    for (const std::string& w : words) {
        const asm6::Directive* whole = asm6::findDirective(w);
        const asm6::Directive* expected = whole != nullptr && whole->conditional ? whole : nullptr;
        EXPECT_EQ(asm6::findConditional(w), expected) << "'" << w << "'";
        conditionals += expected != nullptr ? 1 : 0;
    }
    EXPECT_GT(conditionals, 0);
}

// A skipped IF opens a block skipped whole: the flag must sit on exactly the rows whose handler
// opens one.
TEST(AssemblerLookup, ExactlyTheIfHandlersOpenABlock) {
    int opening = 0;
    for (const asm6::Directive& d : asm6::directiveTable()) {
        bool opens =
            d.handler == asm6::doIf || d.handler == asm6::doIfdef || d.handler == asm6::doIfndef;
        EXPECT_EQ(d.opensIf, opens) << d.name;
        opening += opens ? 1 : 0;
    }
    EXPECT_EQ(opening, 3);
}

}  // namespace
