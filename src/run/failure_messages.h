// The one message line of each refusal, by errorCode. Items are printed one after the other
// under the console's fit rule; a value item is filled in when the message is printed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillbrook {

enum class MessageValue : std::uint8_t {
    None,           // the item is its text
    ListingLength,  // hexText of the listing's length in bytes
    RamCapacity,    // hexText of ramCapacity
    StartAddress,   // hexText of startAddress
    AssemblerPath,  // the assembler's path as the system spells it
    ImageLength,    // hexText of the image's length in bytes
};

struct MessageItem {
    std::string_view text;
    MessageValue value = MessageValue::None;
};

struct FailureMessage {
    std::uint8_t code;
    std::array<MessageItem, 5> items;
    std::size_t itemCount;
};

inline constexpr FailureMessage FAILURE_MESSAGES[] = {
    {1, {{{"Input file does not exist!"}}}, 1},
    {2,
     {{{"Assembly failed! Check the source file and the assembler at "},
       {"", MessageValue::AssemblerPath},
       {"."}}},
     3},
    {3, {{{"Invalid Family Basic value selected!"}}}, 1},
    {4,
     {{{"Output file is $"},
       {"", MessageValue::ListingLength},
       {" bytes! It must be $"},
       {"", MessageValue::RamCapacity},
       {" bytes or less."}}},
     5},
    {5,
     {{{"CALL address $"},
       {"", MessageValue::StartAddress},
       {" outside of RAM space! Adjust the BASE address to $6000."}}},
     3},
    {6, {{{"Invalid compression value selected!"}}}, 1},
    {7,
     {{{"Attempting to POKE data beyond available RAM boundary! Adjust the RESET vector "
        "address."}}},
     1},
    {8, {{{"Input file would be overwritten! Rename it to end in .asm."}}}, 1},
    {9, {{{"File created with errors! Check the listing."}}}, 1},
    {10,
     {{{"Image file is $"},
       {"", MessageValue::ImageLength},
       {" bytes! It must hold $6000-$FFFF after a 16-byte header."}}},
     3},
};

struct MessageValues {
    std::uint64_t listingLength = 0;
    std::uint16_t ramCapacity = 0;
    std::uint16_t startAddress = 0;
    std::string assemblerPath;
    std::uint64_t imageLength = 0;
};

const FailureMessage* findFailureMessage(std::uint8_t code);

// Whether the message of code shows the listing's length (measured when it is printed).
bool messageShowsListingLength(std::uint8_t code);

// The items of the message line of code, values filled in. Empty for an unknown code.
std::vector<std::string> failureMessageItems(std::uint8_t code, const MessageValues& values);

}  // namespace quillbrook
