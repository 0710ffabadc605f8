// A list that grows at its end in blocks that never move: adding an item never copies the
// ones before it, as a growing vector does each time it doubles.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace asm6 {

template <class T, std::size_t BLOCK_ITEMS = 1024>
class BlockList {
  public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    void clear() {
        blocks_.clear();
        size_ = 0;
    }
    // A new item at the end, value-initialised (a block's memory is touched only as it fills).
    T& emplace_back() {
        std::size_t at = size_ % BLOCK_ITEMS;
        if (at == 0 && size_ / BLOCK_ITEMS == blocks_.size()) {
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(BLOCK_ITEMS));
        }
        T& item = blocks_[size_ / BLOCK_ITEMS][at];
        item = T{};
        ++size_;
        return item;
    }
    // The same with the item given, written once.
    void push_back(const T& item) {
        std::size_t at = size_ % BLOCK_ITEMS;
        if (at == 0 && size_ / BLOCK_ITEMS == blocks_.size()) [[unlikely]] {
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(BLOCK_ITEMS));
        }
        blocks_[size_ / BLOCK_ITEMS][at] = item;
        ++size_;
    }
    // Whether the last block has room for another item, for pushInRoom.
    bool roomInBlock() const {
        return size_ % BLOCK_ITEMS != 0 || size_ / BLOCK_ITEMS < blocks_.size();
    }
    void pushInRoom(const T& item) {
        blocks_[size_ / BLOCK_ITEMS][size_ % BLOCK_ITEMS] = item;
        ++size_;
    }
    T& operator[](std::size_t i) { return blocks_[i / BLOCK_ITEMS][i % BLOCK_ITEMS]; }
    const T& operator[](std::size_t i) const { return blocks_[i / BLOCK_ITEMS][i % BLOCK_ITEMS]; }

  private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace asm6
