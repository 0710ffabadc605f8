/*
 * Checks the order and the limit of the key queue, the codes of the editing keys, and how a
 * discard reaches keys that were read before it but pushed after it.
 */
#include "platform/key_buffer.h"

#include <gtest/gtest.h>

namespace quillbrook {
namespace {

TEST(KeyBuffer, HoldsFifteenKeysInOrder) {
    KeyBuffer keys;
    // Of the twenty keys a to t the first fifteen stay; the five pushed into the full buffer are
    // lost.
    for (int i = 0; i < 20; ++i) keys.push(Key::character(static_cast<std::uint8_t>('a' + i)));
    EXPECT_TRUE(keys.full());
    EXPECT_EQ(keys.size(), 15u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(keys.pop(), Key::character('a' + i));
    EXPECT_EQ(keys.pop(), std::nullopt);
}

TEST(KeyBuffer, TheKeysThatEditAndAnswerCarryTheirCharacterCodes) {
    EXPECT_EQ(BACKSPACE_CODE, 8);
    EXPECT_EQ(TAB_CODE, 9);
    EXPECT_EQ(ENTER_CODE, 13);
    EXPECT_EQ(ESCAPE_CODE, 27);
}

TEST(KeyBuffer, DiscardDropsKeysReadBeforeItEvenWhenTheyComeInLater) {
    KeyBuffer keys;
    keys.push(Key::character('a'));
    // The count of discards marks when a key was read: b, pushed with this old count, is dropped,
    // yet push still returns true.
    const std::uint32_t before = keys.discards();
    keys.discardAll();
    EXPECT_EQ(keys.pop(), std::nullopt);
    // Read before the discard, pushed after it (it waited for room): dropped.
    EXPECT_TRUE(keys.push(Key::character('b'), before));
    // Read after it: kept, in order.
    EXPECT_TRUE(keys.push(Key::character('c'), keys.discards()));
    EXPECT_TRUE(keys.push(Key::character('d')));
    EXPECT_EQ(keys.pop(), Key::character('c'));
    EXPECT_EQ(keys.pop(), Key::character('d'));
    EXPECT_EQ(keys.pop(), std::nullopt);
    EXPECT_TRUE(keys.empty());
}

}  // namespace
}  // namespace quillbrook
