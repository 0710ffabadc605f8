#include "fake_platform.h"

#include <algorithm>
#include <iterator>

namespace quillbrook::testing {
namespace {

// Fake time after which a run still waiting for keys is ended by the test harness.
constexpr long long STARVATION_MS = 600'000;

}  // namespace

std::vector<Key> keysOf(const std::string& text) {
    std::vector<Key> keys;
    for (char c : text) {
        keys.push_back(Key::character(c == '\n' ? 13 : static_cast<std::uint8_t>(c)));
    }
    return keys;
}

FakePlatform::FakePlatform() = default;

void FakePlatform::pressKeys(const std::vector<Key>& keys) {
    for (const Key& key : keys) keys_.push(key);
}
void FakePlatform::pressText(const std::string& text) { pressKeys(keysOf(text)); }
void FakePlatform::feedKeys(const std::vector<Key>& keys) {
    fed_.insert(fed_.end(), keys.begin(), keys.end());
    deliverFedKeys();
}
void FakePlatform::feedText(const std::string& text) { feedKeys(keysOf(text)); }

void FakePlatform::deliverFedKeys() {
    for (auto it = timed_.begin(); it != timed_.end();) {
        if (it->first <= now) {
            keys_.push(it->second);
            it = timed_.erase(it);
        } else {
            ++it;
        }
    }
    while (fedNext_ < fed_.size() && !keys_.full()) keys_.push(fed_[fedNext_++]);
}

std::optional<Key> FakePlatform::nextFedKey() {
    if (std::optional<Key> key = keys_.pop()) {
        deliverFedKeys();
        return key;
    }
    if (fedNext_ < fed_.size()) return fed_[fedNext_++];
    return std::nullopt;
}

bool FakePlatform::endRequested() {
    if (ended_) return true;
    if (endAt_ >= 0 && now >= endAt_) ended_ = true;
    return ended_;
}

void FakePlatform::waitForKey(int milliseconds) {
    waits.push_back(milliseconds);
    handlesOpenAtWait.push_back(openHandles());
    // Like the end of piped input: the run waits for a key that can never come.
    if (endWhenInputDone && !fed_.empty() && fedNext_ == fed_.size() && keys_.empty() &&
        timed_.empty())
        ended_ = true;
    now += milliseconds;
    deliverFedKeys();
    if (now > STARVATION_MS && keys_.empty() && timed_.empty() && !endRequested()) {
        starved = true;
        ended_ = true;
    }
}

void FakePlatform::sleep(int milliseconds) {
    sleeps.push_back(milliseconds);
    now += milliseconds;
    deliverFedKeys();
}

bool FakePlatform::enterProgramFolder() {
    enteredProgramFolder = true;
    return true;
}

bool FakePlatform::fileExists(const std::string& path) {
    auto found = files.find(path);
    return found != files.end() && !found->second.folder;
}

ProgramResult FakePlatform::runProgramHidden(const std::string& program,
                                             const std::vector<std::string>& arguments) {
    started.push_back({program, arguments});
    if (programAction) programAction(*this, started.back());
    return programResult;
}

const std::string& FakePlatform::fileNameOf(const std::string& path) const {
    auto alias = sameFileAs.find(path);
    return alias == sameFileAs.end() ? path : alias->second;
}

FileStamp FakePlatform::fileStamp(const std::string& path) {
    const std::string& name = fileNameOf(path);
    auto found = files.find(name);
    if (found == files.end()) return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.volume = 1;
    stamp.index = static_cast<std::uint64_t>(std::distance(files.begin(), found)) + 1;
    stamp.size = found->second.bytes.size();
    // Changed content is a change; the same bytes written again look unchanged.
    stamp.modified = static_cast<std::int64_t>(std::hash<std::string>{}(found->second.bytes));
    return stamp;
}

OpenResult FakePlatform::openFile(const std::string& pathAsGiven, OpenMode mode) {
    const std::string& path = fileNameOf(pathAsGiven);
    if (mode == OpenMode::WriteOnlyExclusive) {
        bool held = std::find(lockedElsewhere.begin(), lockedElsewhere.end(), path) !=
                    lockedElsewhere.end();
        for (const auto& [number, handle] : handles_)
            held = held || (handle.exclusive && handle.path == path);
        if (held) return {FileCause::AccessDenied, -1};
    }
    auto failure = failures.find(path);
    if (failure != failures.end() && failure->second.open) return {*failure->second.open, -1};
    const bool reads = mode == OpenMode::ReadWriteCreate || mode == OpenMode::ReadOnly;
    if (failure != failures.end() && failure->second.writeOnly && reads)
        return {FileCause::AccessDenied, -1};
    auto found = files.find(path);
    const bool writes = mode != OpenMode::ReadOnly;
    if (found != files.end()) {
        if (found->second.folder) return {FileCause::AccessDenied, -1};
        if (writes && found->second.readOnly) return {FileCause::AccessDenied, -1};
        if (mode == OpenMode::WriteOnlyTruncate) found->second.bytes.clear();
    } else {
        if (mode == OpenMode::ReadOnly) return {FileCause::PathNotFound, -1};
        files[path] = FakeFile{};
    }
    const FileHandle handle = nextHandle_++;
    handles_[handle] = Handle{path, reads, writes, mode == OpenMode::WriteOnlyExclusive};
    return {FileCause::Ok, handle};
}

ReadResult FakePlatform::readAt(FileHandle handle, std::uint64_t offset, std::uint8_t* buffer,
                                std::size_t size) {
    ++reads;
    auto found = handles_.find(handle);
    if (found == handles_.end() || !found->second.readable) return {FileCause::Other, 0};
    auto failure = failures.find(found->second.path);
    if (failure != failures.end() && failure->second.read && failure->second.readFailsFrom) {
        const std::string& bytes = files[found->second.path].bytes;
        const std::uint64_t from = *failure->second.readFailsFrom;
        std::size_t count = 0;
        while (count < size && offset + count < from && offset + count < bytes.size()) {
            buffer[count] = static_cast<std::uint8_t>(bytes[offset + count]);
            ++count;
        }
        if (offset + size > from) return {*failure->second.read, count};
        return {FileCause::Ok, count};
    }
    if (failure != failures.end() && failure->second.read) {
        if (failure->second.readsBeforeFailure > 0) {
            --failure->second.readsBeforeFailure;
        } else {
            return {*failure->second.read, 0};
        }
    }
    const std::string& bytes = files[found->second.path].bytes;
    std::size_t count = 0;
    while (count < size && offset + count < bytes.size()) {
        buffer[count] = static_cast<std::uint8_t>(bytes[offset + count]);
        ++count;
    }
    return {FileCause::Ok, count};
}

FileCause FakePlatform::writeAll(FileHandle handle, const char* data, std::size_t size) {
    auto found = handles_.find(handle);
    if (found == handles_.end() || !found->second.writable) return FileCause::Other;
    auto failure = failures.find(found->second.path);
    if (failure != failures.end() && failure->second.write) return *failure->second.write;
    files[found->second.path].bytes.append(data, size);
    return FileCause::Ok;
}

SizeResult FakePlatform::fileSize(FileHandle handle) {
    auto found = handles_.find(handle);
    if (found == handles_.end()) return {FileCause::Other, 0};
    auto failure = failures.find(found->second.path);
    if (failure != failures.end() && failure->second.size) {
        if (failure->second.sizesBeforeFailure > 0) {
            --failure->second.sizesBeforeFailure;
        } else {
            return {*failure->second.size, 0};
        }
    }
    return {FileCause::Ok, files[found->second.path].bytes.size()};
}

FileCause FakePlatform::truncateFile(FileHandle handle) {
    auto found = handles_.find(handle);
    if (found == handles_.end() || !found->second.writable) return FileCause::Other;
    auto failure = failures.find(found->second.path);
    if (failure != failures.end() && failure->second.truncate) return *failure->second.truncate;
    files[found->second.path].bytes.clear();
    return FileCause::Ok;
}

void FakePlatform::closeFile(FileHandle handle) { handles_.erase(handle); }

void FakePlatform::setWindowTitle(std::string_view title) { titles.emplace_back(title); }

void FakePlatform::showScreen(const ScreenCells& cells, CursorMark cursor) {
    screen = cells;
    mark = cursor;
    ++presents;
    if (keepHistory) history.push_back(cells);
}

DialogAnswer FakePlatform::showMessageBox(std::string_view caption, std::string_view text,
                                          DialogKind kind) {
    dialogs.push_back({std::string(caption), std::string(text), kind});
    if (kind == DialogKind::Ok) return DialogAnswer::Ok;
    if (dialogs.size() <= dialogAnswers.size()) return dialogAnswers[dialogs.size() - 1];
    return DialogAnswer::Yes;
}

std::string FakePlatform::row(int number) const {
    std::string text;
    for (int c = 1; c <= SCREEN_COLUMNS; ++c) text.push_back(cellAt(screen, number, c).code);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::vector<std::string> FakePlatform::screenLines() const {
    std::vector<std::string> lines;
    for (int r = 1; r <= SCREEN_ROWS; ++r) lines.push_back(row(r));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace quillbrook::testing
