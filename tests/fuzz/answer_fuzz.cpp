// Types any key sequence into a row of questions of both answer kinds (text and unsigned byte)
// on the fake platform. Each answer must be what a simple model of the answer rules makes of the
// same keys (never more than 255 characters; a byte only from a form the rules accept), the
// screen must show the prompt and the typed text in place, and the cursor must never leave the
// 80x25 screen.
//
// Input: byte 0 picks the kind of the questions in turn (bit n of question n mod 8 set: a byte
// question), byte 1 their prompts (two bits per question, four questions around); every further
// byte is a key: 0 a special key (an arrow, a function key), anything else that character code.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "run/console.h"

namespace {

using quillbrook::Key;
using quillbrook::testing::FakePlatform;

constexpr std::size_t MOST_CHARACTERS = 255;
constexpr int ROWS = 25;
constexpr int COLUMNS = 80;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "answer_fuzz: %s\n", what);
    std::abort();
}

void check(bool condition, const char* what) {
    if (!condition) fail(what);
}

// Prompts of the run, none at all, and one that fills a row to its last column.
const std::string PROMPTS[] = {
    "",
    "Assembly File (example.asm): ",
    "Family Basic Version? (0 = v2.1 or less / 1 = v3.0): ",
    std::string(COLUMNS - 1, 'p') + ":",
};

// Every value text an unsigned byte answer accepts, with its value: decimal without leading
// zeros, &H with up to two hexadecimal digits, &O with up to three octal digits, an ampersand
// or a prefix alone (0), and nothing at all (0).
const std::map<std::string, int>& byteForms() {
    static const std::map<std::string, int> forms = [] {
        std::map<std::string, int> all{{"", 0}, {"&", 0}};
        for (int value = 0; value <= 255; ++value) all[std::to_string(value)] = value;
        const std::string hexDigits = "0123456789ABCDEFabcdef";
        for (const char* head : {"&H", "&h"}) {
            all[head] = 0;
            for (char a : hexDigits) {
                const int high = a <= '9' ? a - '0' : (a & ~0x20) - 'A' + 10;
                all[std::string(head) + a] = high;
                for (char b : hexDigits) {
                    const int low = b <= '9' ? b - '0' : (b & ~0x20) - 'A' + 10;
                    all[std::string(head) + a + b] = high * 16 + low;
                }
            }
        }
        for (const char* head : {"&O", "&o"}) {
            all[head] = 0;
            for (int value = 0; value <= 255; ++value) {
                const std::string digits = {char('0' + value / 64), char('0' + value / 8 % 8),
                                            char('0' + value % 8)};
                all[std::string(head) + digits] = value;
                if (value < 64) all[std::string(head) + digits.substr(1)] = value;
                if (value < 8) all[std::string(head) + digits.substr(2)] = value;
            }
        }
        return all;
    }();
    return forms;
}

// The value text of typed text: less an opening double quote and its closing one, after which
// nothing may follow; outside quotes no comma.
std::optional<std::string> valueText(const std::string& typed) {
    if (!typed.empty() && typed[0] == '"') {
        const std::size_t close = typed.find('"', 1);
        if (close == std::string::npos) return typed.substr(1);
        if (close != typed.size() - 1) return std::nullopt;
        return typed.substr(1, close - 1);
    }
    if (typed.find(',') != std::string::npos) return std::nullopt;
    return typed;
}

bool accepted(const std::string& typed, bool byteKind) {
    const std::optional<std::string> value = valueText(typed);
    return value && (!byteKind || byteForms().count(*value) != 0);
}

// What the keys of one answer type, as a user sees it: Enter ends, Backspace takes back one
// character, Tab types spaces up to the next multiple of eight, the bell and a few control codes
// type nothing, special keys are dropped, and a character the answer cannot take is not typed.
struct ModelAnswer {
    std::string typed;
    bool ended = false;  // Enter was pressed
};

ModelAnswer modelAnswer(const std::vector<Key>& keys, std::size_t& next, bool byteKind) {
    ModelAnswer answer;
    auto type = [&](char c) {
        if (answer.typed.size() >= MOST_CHARACTERS) return;
        answer.typed.push_back(c);
        if (!accepted(answer.typed, byteKind)) answer.typed.pop_back();
    };
    while (next < keys.size()) {
        const Key key = keys[next++];
        if (key.special) continue;
        const std::uint8_t code = key.code;
        if (code == 13) {
            answer.ended = true;
            return answer;
        }
        if (code == 8) {
            if (!answer.typed.empty()) answer.typed.pop_back();
        } else if (code == 9) {
            for (std::size_t n = 8 - answer.typed.size() % 8; n > 0; --n) type(' ');
        } else if (code == 7 || code == 10 || code == 11 || code == 12 ||
                   (code >= 28 && code <= 31)) {
            // types nothing
        } else {
            type(static_cast<char>(code));
        }
    }
    return answer;
}

// The fake platform, with every screen shown checked for its cursor.
struct CheckedPlatform : FakePlatform {
    void showScreen(const quillbrook::ScreenCells& cells, quillbrook::CursorMark cursor) override {
        check(cursor.row >= 1 && cursor.row <= ROWS, "cursor row off the screen");
        check(cursor.column >= 1 && cursor.column <= COLUMNS, "cursor column off the screen");
        FakePlatform::showScreen(cells, cursor);
    }
};

std::string screenText(const quillbrook::ScreenCells& cells, int firstRow, int rows) {
    std::string text;
    for (int r = firstRow; r < firstRow + rows; ++r)
        for (int c = 1; c <= COLUMNS; ++c)
            text.push_back(static_cast<char>(cellAt(cells, r, c).code));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    std::vector<Key> keys;
    for (std::size_t i = 2; i < size; ++i)
        keys.push_back(data[i] == 0 ? Key::specialKey() : Key::character(data[i]));

    CheckedPlatform platform;
    platform.feedKeys(keys);
    quillbrook::Console console(platform);
    std::size_t modelNext = 0;
    for (int question = 0;; ++question) {
        const bool byteKind = (data[0] >> (question % 8)) & 1;
        const std::string& prompt = PROMPTS[(data[1] >> (2 * (question % 4))) & 3];
        const ModelAnswer model = modelAnswer(keys, modelNext, byteKind);
        const int firstRow = console.cursorRow();
        check(console.cursorColumn() == 1 && !console.pendingWrap(), "a question not on a new row");

        std::optional<std::string> text;
        std::optional<std::uint8_t> byte;
        bool answered;
        if (byteKind) {
            byte = console.askByte(prompt);
            answered = byte.has_value();
        } else {
            text = console.askText(prompt);
            answered = text.has_value();
        }
        check(answered == model.ended, "an answer without Enter, or Enter without an answer");
        if (!answered) break;

        check(model.typed.size() <= MOST_CHARACTERS, "the model typed too much");
        const std::string value = *valueText(model.typed);
        if (byteKind) {
            check(*byte == byteForms().at(value), "byte answer other than the typed form's value");
        } else {
            check(text->size() <= MOST_CHARACTERS, "text answer longer than 255 characters");
            check(*text == value, "text answer other than the typed text's value");
        }

        // The prompt and what was typed, from the row the question began on (moved up by as
        // many rows as the screen scrolled), then blanks to the end of the row.
        const std::size_t shown = prompt.size() + model.typed.size();
        const int rows = shown == 0 ? 1 : static_cast<int>((shown + COLUMNS - 1) / COLUMNS);
        const int rowAfter = firstRow + rows <= ROWS ? firstRow + rows : ROWS;
        check(console.cursorRow() == rowAfter && console.cursorColumn() == 1,
              "cursor not at the start of the row after the answer");
        check(platform.screen == console.cells(), "the screen shown is not the console's");
        const std::string region = screenText(console.cells(), rowAfter - rows, rows);
        std::string expected = prompt + model.typed;
        expected.resize(region.size(), ' ');
        check(region == expected, "the screen does not show the prompt and the typed text");
        // The text as shown, read again by the rules, gives the same answer.
        const std::string shownText = region.substr(prompt.size(), model.typed.size());
        check(accepted(shownText, byteKind), "the shown text breaks the rules");
        if (byteKind) check(byteForms().at(*valueText(shownText)) == *byte, "shown value differs");
    }
    check(console.cursorRow() >= 1 && console.cursorRow() <= ROWS, "cursor row off the screen");
    return 0;
}
