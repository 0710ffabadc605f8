/*
 * Turns the code of a refusal into the strings of its message line, by a linear search of
 * FAILURE_MESSAGES and a pass over the items found. The length query and the item builder share
 * that lookup, so an unknown code gives false from one and an empty list from the other. Nothing
 * is kept between calls.
 */
#include "run/failure_messages.h"

#include "convert/hex_text.h"

namespace quillbrook {

const FailureMessage* findFailureMessage(std::uint8_t code) {
    for (const FailureMessage& message : FAILURE_MESSAGES) {
        // The pointer leads into the constant table, so it stays valid for the whole run and the
        // caller must not free it.
        if (message.code == code) return &message;
    }
    return nullptr;
}

bool messageShowsListingLength(std::uint8_t code) {
    const FailureMessage* message = findFailureMessage(code);
    if (!message) return false;
    // itemCount ends the loop, since items has five slots even for a message that uses one.
    for (std::size_t i = 0; i < message->itemCount; ++i) {
        if (message->items[i].value == MessageValue::ListingLength) return true;
    }
    return false;
}

std::vector<std::string> failureMessageItems(std::uint8_t code, const MessageValues& values) {
    std::vector<std::string> items;
    const FailureMessage* message = findFailureMessage(code);
    if (!message) return items;
    // Order is kept: code 5 gives its opening text, the start address in hex, then the closing
    // text.
    for (std::size_t i = 0; i < message->itemCount; ++i) {
        const MessageItem& item = message->items[i];
        switch (item.value) {
            case MessageValue::None:
                items.emplace_back(item.text);
                break;
            case MessageValue::ListingLength:
                items.push_back(hexText(values.listingLength));
                break;
            case MessageValue::RamCapacity:
                items.push_back(hexText(values.ramCapacity));
                break;
            case MessageValue::StartAddress:
                items.push_back(hexText(values.startAddress));
                break;
            case MessageValue::AssemblerPath:
                items.push_back(values.assemblerPath);
                break;
            case MessageValue::ImageLength:
                items.push_back(hexText(values.imageLength));
                break;
        }
    }
    return items;
}

}  // namespace quillbrook
