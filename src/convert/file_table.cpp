/*
 * Keeps open files in a map from number to handle and state, and turns the causes the platform
 * reports into failure numbers. A number from lowestFreeNumber becomes taken only when openImage
 * or openListing succeeds with it, so two files need an open between the two requests for a
 * number. Reads at a given position go straight to the platform, while readByte serves from a
 * block kept with the file; both move the same position, so they can be mixed. A listing is
 * emptied by its first writeLine, not by its opening.
 */
#include "convert/file_table.h"

#include "step/unhandled_errors.h"

namespace quillbrook {
namespace {

int openFailure(FileCause cause) {
    switch (cause) {
        case FileCause::Ok:
            return NO_FAILURE;
        case FileCause::PathNotFound:
            return PATH_NOT_FOUND;
        case FileCause::AccessDenied:
            return PERMISSION_DENIED;
        case FileCause::DeviceUnavailable:
            return DEVICE_UNAVAILABLE;
        case FileCause::Other:
            break;
    }
    return FILE_NOT_FOUND;
}

// For files already open: a cause other than Ok or AccessDenied, a lost device included, becomes
// PATH_FILE_ACCESS_ERROR, unlike in openFailure.
int transferFailure(FileCause cause) {
    if (cause == FileCause::Ok) return NO_FAILURE;
    return cause == FileCause::AccessDenied ? PERMISSION_DENIED : PATH_FILE_ACCESS_ERROR;
}

}  // namespace

int FileTable::lowestFreeNumber() const {
    int number = 1;
    // The map runs in ascending order and holds no number below 1, so the first mismatch is the
    // lowest gap: with 1, 2 and 4 open, number reaches 3, meets 4 and stops.
    for (const auto& [taken, file] : files_) {
        if (taken != number) break;
        ++number;
    }
    return number;
}

int FileTable::openImage(int number, const std::string& path) {
    if (number < 1 || isOpen(number)) return BAD_FILE_NAME_OR_NUMBER;
    OpenResult opened = platform_.openFile(path, OpenMode::ReadWriteCreate);
    bool readable = true;
    // Only a refusal of access is worth another try; other causes are reported at once.
    if (opened.cause == FileCause::AccessDenied) {
        // A read-only image must still be readable; the first refusal is what gets reported.
        OpenResult readOnly = platform_.openFile(path, OpenMode::ReadOnly);
        if (readOnly.cause == FileCause::Ok) {
            opened = readOnly;
        } else {
            OpenResult writeOnly = platform_.openFile(path, OpenMode::WriteOnlyCreate);
            if (writeOnly.cause == FileCause::Ok) {
                opened = writeOnly;
                readable = false;
            }
        }
    }
    if (opened.cause != FileCause::Ok) return openFailure(opened.cause);
    files_[number] = OpenFile{opened.handle, Way::Image, readable, 0};
    return NO_FAILURE;
}

int FileTable::openListing(int number, const std::string& path) {
    if (number < 1 || isOpen(number)) return BAD_FILE_NAME_OR_NUMBER;
    OpenResult opened = platform_.openFile(path, OpenMode::WriteOnlyExclusive);
    if (opened.cause != FileCause::Ok) return openFailure(opened.cause);
    // Not readable, but reads refuse a listing by its way first, with BAD_FILE_MODE.
    files_[number] = OpenFile{opened.handle, Way::Listing, false, 0, true};
    return NO_FAILURE;
}

// count must be at most 2, the size of got. Reading into got first leaves the caller's bytes
// untouched when the platform fails.
int FileTable::read(int number, std::uint64_t offset, std::uint8_t* bytes, std::size_t count) {
    auto found = files_.find(number);
    if (found == files_.end()) return BAD_FILE_NAME_OR_NUMBER;
    OpenFile& file = found->second;
    if (file.way == Way::Listing) return BAD_FILE_MODE;
    if (!file.readable) return PATH_FILE_ACCESS_ERROR;
    std::uint8_t got[2] = {0, 0};
    ReadResult result = platform_.readAt(file.handle, offset, got, count);
    if (result.cause != FileCause::Ok) return transferFailure(result.cause);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = i < result.count ? got[i] : 0;
    // Moves by count even when fewer bytes were there: a word read at the last byte leaves the
    // position one past the end.
    file.position = offset + count;
    return NO_FAILURE;
}

int FileTable::readByteAt(int number, std::int64_t position, std::uint8_t& value) {
    if (!isOpen(number)) return BAD_FILE_NAME_OR_NUMBER;
    if (position < 1) return BAD_RECORD_NUMBER;
    std::uint8_t byte = 0;
    int failure = read(number, static_cast<std::uint64_t>(position - 1), &byte, 1);
    if (failure == NO_FAILURE) value = byte;
    return failure;
}

int FileTable::readWordAt(int number, std::int64_t position, std::uint16_t& value) {
    if (!isOpen(number)) return BAD_FILE_NAME_OR_NUMBER;
    if (position < 1) return BAD_RECORD_NUMBER;
    std::uint8_t bytes[2] = {0, 0};
    int failure = read(number, static_cast<std::uint64_t>(position - 1), bytes, 2);
    // Low byte first: $34 then $12 gives $1234. A word whose second byte lies past the end gets 0
    // as its high byte.
    if (failure == NO_FAILURE) value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    return failure;
}

int FileTable::readByte(int number, std::uint8_t& value) {
    auto found = files_.find(number);
    if (found == files_.end()) return BAD_FILE_NAME_OR_NUMBER;
    OpenFile& file = found->second;
    if (file.way == Way::Listing) return BAD_FILE_MODE;
    if (!file.readable) return PATH_FILE_ACCESS_ERROR;
    // Within the bytes read ahead, or within the reach of a read that found the file's end.
    const bool ahead = file.aheadRead && file.position >= file.aheadStart &&
                       file.position - file.aheadStart < READ_AHEAD &&
                       (file.position - file.aheadStart < file.ahead.size() || file.aheadEnded);
    // For a 10-byte file read from its start, positions 0 to 9 come from the block, 10 to 4095
    // yield 0 without a request, and 4096 asks the platform again.
    if (!ahead) {
        // A fresh buffer, so that a failed read leaves the old block and its start matching.
        std::vector<std::uint8_t> bytes(READ_AHEAD);
        ReadResult result = platform_.readAt(file.handle, file.position, bytes.data(), READ_AHEAD);
        // The bytes before a failure are good: the failure is the first missing byte's.
        if (result.cause != FileCause::Ok && result.count == 0)
            return transferFailure(result.cause);
        bytes.resize(result.count);
        file.ahead = std::move(bytes);
        file.aheadStart = file.position;
        file.aheadRead = true;
        // Stays false after a failure part way, so the first missing byte is requested again and
        // its failure reported instead of a 0.
        file.aheadEnded = result.cause == FileCause::Ok && result.count < READ_AHEAD;
    }
    const std::uint64_t index = file.position - file.aheadStart;
    // Beyond the end of the file: 0, as for every read there.
    value = index < file.ahead.size() ? file.ahead[index] : 0;
    ++file.position;
    return NO_FAILURE;
}

int FileTable::setPosition(int number, std::int64_t position) {
    auto found = files_.find(number);
    if (found == files_.end()) return BAD_FILE_NAME_OR_NUMBER;
    if (position < 1) return BAD_RECORD_NUMBER;
    // The block read ahead is kept; readByte checks whether it still covers the new position.
    found->second.position = static_cast<std::uint64_t>(position - 1);
    return NO_FAILURE;
}

int FileTable::writeLine(int number, const std::string& text) {
    auto found = files_.find(number);
    if (found == files_.end()) return BAD_FILE_NAME_OR_NUMBER;
    OpenFile& file = found->second;
    if (file.cutPending) {
        const FileCause cut = platform_.truncateFile(file.handle);
        if (cut != FileCause::Ok) return transferFailure(cut);
        // Cleared only after a successful cut, so a failed one is tried again by the next line.
        file.cutPending = false;
    }
    std::string line = text;
    line += "\r\n";
    return transferFailure(platform_.writeAll(file.handle, line.data(), line.size()));
}

int FileTable::length(int number, std::uint64_t& bytes) {
    auto found = files_.find(number);
    if (found == files_.end()) return BAD_FILE_NAME_OR_NUMBER;
    SizeResult size = platform_.fileSize(found->second.handle);
    if (size.cause != FileCause::Ok) return BAD_FILE_MODE;
    bytes = size.size;
    return NO_FAILURE;
}

void FileTable::close(int number) {
    auto found = files_.find(number);
    if (found == files_.end()) return;
    platform_.closeFile(found->second.handle);
    files_.erase(found);
}

void FileTable::closeAll() {
    for (const auto& [number, file] : files_) platform_.closeFile(file.handle);
    // Leaves nothing for a second call, such as the destructor's, to close twice.
    files_.clear();
}

}  // namespace quillbrook
