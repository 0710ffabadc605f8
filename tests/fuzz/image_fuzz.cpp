// Feeds any image to the image reader and the listing writer, in both Family Basic versions and
// both value forms, on the fake platform's files. The run must either refuse with the code the
// image's vectors call for, or leave a listing that reads back to exactly the image's code bytes.
// The expectations are worked out here from the image layout alone, never by the run's code.
//
// Input: byte 0 holds the choices (bit 0 the version, bit 1 the value form, bit 2 an old listing
// already on disk, bit 3 a short image); bytes 1 to 4 the NMI and RESET vectors, low byte first;
// bytes 5 and 6 the length of a short image; the rest fills the image over and over from the
// first code byte on, so that every byte the reader may touch is the fuzzer's choice.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "convert/file_table.h"
#include "convert/image_reader.h"
#include "convert/listing_writer.h"
#include "fake_platform.h"
#include "step/run_state.h"

namespace {

using quillbrook::testing::FakePlatform;

constexpr std::size_t FULL_LENGTH = 16 + 0x10000 - 0x6000;  // 40976
constexpr std::size_t NMI_OFFSET = FULL_LENGTH - 6;         // 0-based, 0xFFFA
constexpr std::size_t RESET_OFFSET = FULL_LENGTH - 4;       // 0xFFFC
constexpr unsigned BASE = 0x6000;
constexpr unsigned VALUES_PER_LINE = 48;
// The refusal that a reader which checks the image length gives a short image.
constexpr int SHORT_IMAGE_CODE = 10;
const char* const IMAGE_PATH = "g.nes";
const char* const LISTING_PATH = "g.bas";
const char* const OLD_LISTING = "10 REM an older listing\r\n";

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "image_fuzz: %s\n", what);
    std::abort();
}

void check(bool condition, const char* what) {
    if (!condition) fail(what);
}

// Every request must succeed: nothing here injects a failure.
struct StrictControl : quillbrook::StepControl {
    bool carryOn(int failureNumber, int) override {
        check(failureNumber == 0, "a file request failed");
        return true;
    }
};

struct Expected {
    int code = 0;  // 0: the listing is written and fits
    unsigned start = 0;
    std::vector<std::uint8_t> values;
};

std::uint8_t byteAt(const std::string& image, std::size_t offset) {
    return offset < image.size() ? static_cast<std::uint8_t>(image[offset]) : 0;
}

// The RAM window checks on the vectors; the length check (code 4) is left to the listing read
// back, whose length is then known.
Expected expectedOutcome(const std::string& image, unsigned capacity) {
    Expected expected;
    const unsigned end = byteAt(image, NMI_OFFSET) | byteAt(image, NMI_OFFSET + 1) << 8;
    const unsigned start = byteAt(image, RESET_OFFSET) | byteAt(image, RESET_OFFSET + 1) << 8;
    const unsigned count = (end - start) & 0xFFFF;
    const unsigned windowEnd = BASE + capacity;
    expected.start = start;
    if (start > windowEnd || start < BASE) {
        expected.code = 5;
    } else if (start + count > windowEnd) {
        expected.code = 7;
    } else {
        for (unsigned i = 0; i < count; ++i)
            expected.values.push_back(byteAt(image, start - BASE + 16 + i));
    }
    return expected;
}

struct Parser {
    const std::string& text;
    std::size_t at = 0;

    bool literal(const std::string& word) {
        if (text.compare(at, word.size(), word) != 0) return false;
        at += word.size();
        return true;
    }
    // Digits of the base, without leading zeros, upper case.
    std::optional<unsigned> number(int base) {
        const std::size_t first = at;
        unsigned value = 0;
        while (at < text.size()) {
            const char c = text[at];
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0) break;
            value = value * base + digit;
            if (value > 0xFFFF) return std::nullopt;
            ++at;
        }
        if (at == first || (text[first] == '0' && at - first > 1)) return std::nullopt;
        return value;
    }
};

// Reads the listing back: consecutive line numbers from 1, POKE lines of 48 values from the
// start address on (the last one with the rest, or none at all), one CALL line of the start
// address, every line ending with CR LF, nothing after.
void checkListing(const std::string& listing, const Expected& expected, bool hexPrefix) {
    const std::string prefix = hexPrefix ? "&H" : "&";
    Parser p{listing};
    std::vector<std::uint8_t> values;
    std::vector<std::size_t> perLine;
    for (unsigned line = 1;; ++line) {
        check(p.number(10) == line, "line number");
        if (p.literal(" CALL " + prefix)) {
            check(p.number(16) == expected.start, "CALL address");
            check(p.literal("\r\n"), "CALL line end");
            break;
        }
        check(p.literal(" POKE " + prefix), "POKE head");
        check(p.number(16) == expected.start + VALUES_PER_LINE * perLine.size(), "POKE address");
        std::size_t onLine = 0;
        while (p.literal("," + prefix)) {
            const std::optional<unsigned> value = p.number(16);
            check(value && *value <= 0xFF, "POKE value");
            values.push_back(static_cast<std::uint8_t>(*value));
            ++onLine;
        }
        check(p.literal("\r\n"), "POKE line end");
        perLine.push_back(onLine);
    }
    check(p.at == listing.size(), "bytes after the CALL line");
    check(values == expected.values, "the listing's values are not the code bytes");
    const std::size_t count = expected.values.size();
    const std::size_t lines = count == 0 ? 1 : (count + VALUES_PER_LINE - 1) / VALUES_PER_LINE;
    check(perLine.size() == lines, "number of POKE lines");
    for (std::size_t i = 0; i + 1 < perLine.size(); ++i)
        check(perLine[i] == VALUES_PER_LINE, "a POKE line short of 48 values before the last");
}

std::string buildImage(const std::uint8_t* data, std::size_t size) {
    std::string image(FULL_LENGTH, '\0');
    const std::uint8_t* body = data + 7;
    const std::size_t bodySize = size - 7;
    const unsigned start = data[3] | data[4] << 8;
    const std::size_t first = start >= BASE ? start - BASE + 16 : 0;
    if (bodySize > 0) {
        // The body repeated, then turned so that it begins at the first code byte; by whole
        // strings, as a loop over every byte would slow the fuzzer down several times.
        std::string filled(reinterpret_cast<const char*>(body), bodySize);
        while (filled.size() < FULL_LENGTH) filled += filled;
        filled.resize(FULL_LENGTH);
        const std::size_t turn = (FULL_LENGTH - first % FULL_LENGTH) % FULL_LENGTH;
        image = filled.substr(turn) + filled.substr(0, turn);
    }
    for (std::size_t i = 0; i < 4; ++i) image[NMI_OFFSET + i] = static_cast<char>(data[1 + i]);
    if (data[0] & 8) image.resize((data[5] | data[6] << 8) % FULL_LENGTH);
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    const std::uint8_t version = data[0] & 1;
    const std::uint8_t compression = (data[0] >> 1) & 1;
    const bool oldListing = data[0] & 4;
    const bool shortImage = data[0] & 8;
    const std::string image = buildImage(data, size);

    FakePlatform platform;
    platform.files[IMAGE_PATH] = {image};
    if (oldListing) platform.files[LISTING_PATH] = {OLD_LISTING};
    quillbrook::RunState state;
    state.imagePath = IMAGE_PATH;
    state.listingPath = LISTING_PATH;
    state.basicVersion = version;
    state.pokeCompression = compression;
    quillbrook::ReadValues values;
    StrictControl control;
    quillbrook::StepOutcome outcome;
    {
        quillbrook::FileTable files(platform);
        outcome = quillbrook::readImage(state, files, values, control);
        if (outcome == quillbrook::StepOutcome::Continue)
            outcome = quillbrook::writeListing(state, files, values, control);
    }
    check(outcome != quillbrook::StepOutcome::End, "the run ended without a failure");
    check(platform.openHandles() == 0, "a file left open");
    check(platform.files[IMAGE_PATH].bytes == image, "the image was changed");

    const unsigned capacity = version == 0 ? 1982 : 4086;
    const Expected expected = expectedOutcome(image, capacity);
    const int code = outcome == quillbrook::StepOutcome::Refuse ? state.errorCode : 0;
    if (shortImage && image.size() < FULL_LENGTH && code == SHORT_IMAGE_CODE) return 0;

    auto listing = platform.files.find(LISTING_PATH);
    if (expected.code != 0) {
        check(code == expected.code, "refusal code other than the vectors call for");
        // The listing is either cut or, where a refusal keeps it, the old one.
        const std::string before = oldListing ? OLD_LISTING : "";
        check(listing == platform.files.end() || listing->second.bytes.empty() ||
                  listing->second.bytes == before,
              "a refused run left some other listing");
        return 0;
    }
    check(listing != platform.files.end(), "no listing");
    checkListing(listing->second.bytes, expected, compression == 0);
    const bool tooLong = listing->second.bytes.size() > capacity;
    check(code == (tooLong ? 4 : 0), "code 4 does not match the listing's length");
    return 0;
}
