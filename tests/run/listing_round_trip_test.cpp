// A whole run on generated images: the listing read back gives the image's code, address by
// address.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "convert/hex_text.h"
#include "fake_platform.h"
#include "image_builder.h"
#include "run/conversion_run.h"

namespace quillbrook {
namespace {

using testing::FakePlatform;
using testing::makeImage;

// What a listing would do if it were run: the bytes its POKE lines write, keyed by address, and
// the address it calls. When ok is false, problem names the first rule the listing broke and the
// other fields hold only what was read up to there.
struct Parsed {
    std::map<std::uint32_t, std::uint8_t> memory;
    std::uint32_t callAddress = 0;
    bool ok = true;
    std::string problem;
};

// A strict reader that shares no code with the writer of the listing. Lines must be numbered 1, 2,
// 3 and so on, end in CR LF, and be POKE lines followed by exactly one CALL line.
Parsed parseListing(const std::string& listing, bool hexPrefix) {
    Parsed parsed;
    const std::string prefix = hexPrefix ? "&H" : "&";
    std::size_t begin = 0;
    int expectedNumber = 1;
    auto fail = [&](const std::string& why) {
        parsed.ok = false;
        parsed.problem = why;
        return parsed;
    };
    // Accepts the prefix and upper-case hex digits without a leading zero, except for a lone 0.
    // With the prefix &H, "&H1F" gives 1 * 16 + 15 = 31, while "&H01F" and "&H1f" are refused.
    // With the prefix &, an H is refused as a digit.
    auto number = [&](const std::string& text, std::uint32_t& value) {
        if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size())
            return false;
        value = 0;
        for (std::size_t i = prefix.size(); i < text.size(); ++i) {
            const char c = text[i];
            if (!std::isxdigit(static_cast<unsigned char>(c)) || std::islower(c)) return false;
            value = value * 16 + (std::isdigit(c) ? c - '0' : c - 'A' + 10);
        }
        return text.size() == prefix.size() + 1 || text[prefix.size()] != '0';
    };
    while (begin < listing.size()) {
        const std::size_t end = listing.find("\r\n", begin);
        if (end == std::string::npos) return fail("line without CR LF");
        const std::string line = listing.substr(begin, end - begin);
        begin = end + 2;
        const std::string head = std::to_string(expectedNumber++) + " ";
        if (line.compare(0, head.size(), head) != 0) return fail("line number: " + line);
        const std::string rest = line.substr(head.size());
        if (rest.compare(0, 5, "CALL ") == 0) {
            // begin is already past this line's CR LF, so it equals the size only when CALL is the
            // last line.
            if (begin != listing.size()) return fail("text after the CALL line");
            if (!number(rest.substr(5), parsed.callAddress)) return fail("call: " + line);
            return parsed;
        }
        if (rest.compare(0, 5, "POKE ") != 0) return fail("not a POKE line: " + line);
        std::stringstream fields(rest.substr(5));
        std::string field;
        std::getline(fields, field, ',');
        std::uint32_t address = 0;
        if (!number(field, address)) return fail("address: " + line);
        // The values go to consecutive addresses: POKE &H6000,&HA9,&H0 puts 0xA9 at 0x6000 and 0
        // at 0x6001.
        while (std::getline(fields, field, ',')) {
            std::uint32_t value = 0;
            if (!number(field, value) || value > 255) return fail("value: " + line);
            if (parsed.memory.count(address)) return fail("address written twice");
            parsed.memory[address++] = static_cast<std::uint8_t>(value);
        }
    }
    return fail("no CALL line");
}

TEST(ListingRoundTripTest, GeneratedImagesComeBackByteForByte) {
    // The fixed seed gives the same 400 images on each run. Adding, removing or moving a draw
    // below changes the images of the rounds that follow.
    std::mt19937 random(20261220);
    for (int round = 0; round < 400; ++round) {
        const std::uint8_t version = random() % 2;
        const std::uint8_t compression = random() % 2;
        const std::uint32_t windowEnd = 0x6000u + (version ? 4086 : 1982);
        // The + 1 lets start reach windowEnd itself, which leaves a length of 0 and so covers a
        // listing without POKE lines.
        const std::uint16_t start =
            static_cast<std::uint16_t>(0x6000 + random() % (windowEnd - 0x6000 + 1));
        // Small enough that most listings pass the size check, some do not.
        std::size_t length = random() % 900;
        // Cuts the code at the end of the window. For version 0 that is 26558, so a start of 26368
        // with 500 bytes keeps 190.
        if (start + length > windowEnd) length = windowEnd - start;
        std::vector<std::uint8_t> code(length);
        for (auto& byte : code) byte = static_cast<std::uint8_t>(random());

        FakePlatform platform;
        platform.files["r.asm"] = {"src"};
        // Plays the assembler's part by putting the finished image where the run looks for it. The
        // second address is the one just after the last code byte.
        platform.programAction = [&](FakePlatform& p, const testing::StartedProgram&) {
            p.files["r.nes"].bytes =
                makeImage(start, static_cast<std::uint16_t>(start + length), code);
        };
        // The three answers typed into the run: file name, version, compression. Compression 0 is
        // read back below with the prefix &H, 1 with &.
        platform.feedText("r.asm\n" + std::to_string(version) + "\n" + std::to_string(compression) +
                          "\n");
        runConversion(platform);
        const std::string& listing = platform.files["r.bas"].bytes;
        SCOPED_TRACE(::testing::Message() << "round " << round << " start " << std::hex << start
                                          << " length " << std::dec << length);

        Parsed parsed = parseListing(listing, compression == 0);
        ASSERT_TRUE(parsed.ok) << parsed.problem;
        EXPECT_EQ(parsed.callAddress, start);
        // Catches a byte lost or added before the values are compared address by address.
        ASSERT_EQ(parsed.memory.size(), length);
        for (std::size_t i = 0; i < length; ++i) {
            ASSERT_EQ(parsed.memory[start + i], code[i]) << "address " << start + i;
        }
        // The limit is inclusive: for version 0, 1982 bytes fit and 1983 do not. A listing over
        // the limit has still been checked above like the others, so it has to be complete as
        // well.
        const bool fits = listing.size() <= (version ? 4086u : 1982u);
        EXPECT_EQ(platform.row(8), fits ? "File created successfully!"
                                        : "Output file is $" + hexText(listing.size()) +
                                              " bytes! It must be $" +
                                              hexText(version ? 4086 : 1982) + " bytes or less.");
    }
}

}  // namespace
}  // namespace quillbrook
