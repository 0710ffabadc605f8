// Every documented opcode in every addressing mode. The expected opcodes are not read from the
// assembler's table but derived from the regular layout of the 6502 opcode matrix (aaabbbcc:
// aaa picks the operation, bbb the mode, cc the group) plus its irregular single-byte rows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "asm_test_support.h"

namespace {

using asm6_test::assembleSource;
using asm6_test::errorText;
using asm6_test::toHex;

struct Case {
    std::string source;
    std::vector<std::uint8_t> expected;
};

// Operands that select each mode, and the bytes they add after the opcode.
struct ModeSyntax {
    const char* operand;
    std::vector<std::uint8_t> bytes;
};
const std::map<std::string, ModeSyntax> SYNTAX = {
    {"imp", {"", {}}},
    {"acc", {"a", {}}},
    {"imm", {"#$44", {0x44}}},
    {"zp", {"$44", {0x44}}},
    {"zpx", {"$44,x", {0x44}}},
    {"zpy", {"$44,y", {0x44}}},
    {"abs", {"$4400", {0x00, 0x44}}},
    {"abx", {"$4400,x", {0x00, 0x44}}},
    {"aby", {"$4400,y", {0x00, 0x44}}},
    {"ind", {"($4400)", {0x00, 0x44}}},
    {"inx", {"($44,x)", {0x44}}},
    {"iny", {"($44),y", {0x44}}},
    {"rel", {"$+$12", {0x10}}},
};

std::vector<Case> allCases() {
    std::vector<Case> cases;
    auto add = [&](const std::string& mnemonic, const std::string& mode, int opcode) {
        const ModeSyntax& syntax = SYNTAX.at(mode);
        Case c;
        c.source = " " + mnemonic + (syntax.operand[0] ? " " : "") + syntax.operand;
        c.expected.push_back(static_cast<std::uint8_t>(opcode));
        c.expected.insert(c.expected.end(), syntax.bytes.begin(), syntax.bytes.end());
        cases.push_back(c);
    };

    // Group cc=01: eight operations, eight modes; STA has no immediate.
    const char* group1[] = {"ORA", "AND", "EOR", "ADC", "STA", "LDA", "CMP", "SBC"};
    const char* modes1[] = {"inx", "zp", "imm", "abs", "iny", "zpx", "aby", "abx"};
    for (int aaa = 0; aaa < 8; ++aaa) {
        for (int bbb = 0; bbb < 8; ++bbb) {
            if (aaa == 4 && bbb == 2) continue;
            add(group1[aaa], modes1[bbb], aaa << 5 | bbb << 2 | 1);
        }
    }

    // Group cc=10: shifts, STX/LDX (which index with Y), DEC/INC.
    const char* group2[] = {"ASL", "ROL", "LSR", "ROR", "STX", "LDX", "DEC", "INC"};
    for (int aaa = 0; aaa < 8; ++aaa) {
        bool xy = aaa == 4 || aaa == 5;
        add(group2[aaa], "zp", aaa << 5 | 1 << 2 | 2);
        add(group2[aaa], "abs", aaa << 5 | 3 << 2 | 2);
        add(group2[aaa], xy ? "zpy" : "zpx", aaa << 5 | 5 << 2 | 2);
        if (aaa < 4) add(group2[aaa], "acc", aaa << 5 | 2 << 2 | 2);
        if (aaa != 4) {
            if (aaa == 5) {
                add(group2[aaa], "aby", aaa << 5 | 7 << 2 | 2);
            } else if (aaa != 4) {
                add(group2[aaa], "abx", aaa << 5 | 7 << 2 | 2);
            }
        }
        if (aaa == 5) add(group2[aaa], "imm", aaa << 5 | 0 << 2 | 2);
    }

    // Group cc=00: BIT, JMP, JMP (), STY, LDY, CPY, CPX.
    add("BIT", "zp", 0x24);
    add("BIT", "abs", 0x2C);
    add("JMP", "abs", 0x4C);
    add("JMP", "ind", 0x6C);
    add("STY", "zp", 0x84);
    add("STY", "abs", 0x8C);
    add("STY", "zpx", 0x94);
    for (int aaa : {5, 6, 7}) {
        const char* name = aaa == 5 ? "LDY" : aaa == 6 ? "CPY" : "CPX";
        add(name, "imm", aaa << 5 | 0 << 2);
        add(name, "zp", aaa << 5 | 1 << 2);
        add(name, "abs", aaa << 5 | 3 << 2);
    }
    add("LDY", "zpx", 0xB4);
    add("LDY", "abx", 0xBC);
    add("JSR", "abs", 0x20);

    // Branches: xxy10000, the flag in xx and the wanted value in y.
    const char* branches[] = {"BPL", "BMI", "BVC", "BVS", "BCC", "BCS", "BNE", "BEQ"};
    for (int i = 0; i < 8; ++i) add(branches[i], "rel", i << 5 | 0x10);

    // Single-byte instructions: the x8 and xA columns and the four of column 0.
    const char* column8[] = {"PHP", "CLC", "PLP", "SEC", "PHA", "CLI", "PLA", "SEI",
                             "DEY", "TYA", "TAY", "CLV", "INY", "CLD", "INX", "SED"};
    for (int i = 0; i < 16; ++i) add(column8[i], "imp", i << 4 | 0x08);
    std::pair<const char*, int> columnA[] = {{"TXA", 0x8A}, {"TXS", 0x9A}, {"TAX", 0xAA},
                                             {"TSX", 0xBA}, {"DEX", 0xCA}, {"NOP", 0xEA}};
    for (auto [name, opcode] : columnA) add(name, "imp", opcode);
    add("BRK", "imp", 0x00);
    add("RTI", "imp", 0x40);
    add("RTS", "imp", 0x60);
    return cases;
}

TEST(AssemblerOpcodes, MatrixCoversAll151DocumentedOpcodes) {
    std::set<std::uint8_t> opcodes;
    std::set<std::string> mnemonics;
    for (const Case& c : allCases()) {
        opcodes.insert(c.expected[0]);
        mnemonics.insert(c.source.substr(1, 3));
    }
    EXPECT_EQ(opcodes.size(), 151u);
    EXPECT_EQ(mnemonics.size(), 56u);
}

TEST(AssemblerOpcodes, EachOpcodeAlone) {
    for (const Case& c : allCases()) {
        asm6::AssemblyResult r = assembleSource(c.source);
        EXPECT_TRUE(r.ok) << c.source << "\n" << errorText(r);
        EXPECT_EQ(toHex(r.output), toHex(c.expected)) << c.source;
    }
}

TEST(AssemblerOpcodes, AllInOneSourceInLowerCase) {
    std::string source;
    std::vector<std::uint8_t> expected;
    for (const Case& c : allCases()) {
        std::string line = c.source;
        for (char& ch : line) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        source += line + "\n";
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    }
    asm6::AssemblyResult r = assembleSource(source);
    ASSERT_TRUE(r.ok) << errorText(r);
    EXPECT_EQ(toHex(r.output), toHex(expected));
}

}  // namespace
