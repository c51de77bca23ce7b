// An ordered list of records that hands out stable handles.
//
// Each record lives in a slot of its own, so that appending or removing other
// records never moves it. Objects that clients hold (base and direction
// objects) keep a RecordHandle: it reaches the record while the record is in
// its list and answers empty once the record has been removed or its list is
// gone. Copying a list copies the records; the copies get slots of their own,
// so handles to the source never reach them.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace zx::catalogue {

template <class Record>
class RecordHandle {
 public:
  RecordHandle() = default;
  explicit RecordHandle(const std::shared_ptr<Record>& slot) : slot_(slot) {}
  // The record while it exists; empty once it is gone.
  std::shared_ptr<Record> Lock() const { return slot_.lock(); }
  bool operator==(const RecordHandle& other) const {
    return !slot_.owner_before(other.slot_) && !other.slot_.owner_before(slot_);
  }

 private:
  std::weak_ptr<Record> slot_;
};

template <class Record>
class RecordList {
 public:
  RecordList() = default;
  RecordList(const RecordList& other) { CopyFrom(other); }
  RecordList& operator=(const RecordList& other) {
    if (this != &other) {
      slots_.clear();  // the old records are dropped first
      CopyFrom(other);
    }
    return *this;
  }
  RecordList(RecordList&&) noexcept = default;
  RecordList& operator=(RecordList&&) noexcept = default;

  std::size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  Record& operator[](std::size_t position) { return *slots_[position]; }
  const Record& operator[](std::size_t position) const { return *slots_[position]; }
  RecordHandle<Record> Handle(std::size_t position) const { return RecordHandle<Record>(slots_[position]); }

  // Room for as many records in all, so that appending up to that many
  // never moves the list.
  void Reserve(std::size_t count) { slots_.reserve(count); }
  // Appends a copy of the record and returns its position.
  std::size_t Append(const Record& record) {
    slots_.push_back(std::make_shared<Record>(record));
    return slots_.size() - 1;
  }
  std::size_t Append(Record&& record) {
    slots_.push_back(std::make_shared<Record>(std::move(record)));
    return slots_.size() - 1;
  }
  // Moves the record at the position of another list to the end of this
  // one, in the slot it has: nothing is copied, and handles to it follow
  // it. The other list keeps an empty slot there until it is cleared.
  std::size_t TakeFrom(RecordList& other, std::size_t position) {
    slots_.push_back(std::move(other.slots_[position]));
    return slots_.size() - 1;
  }
  // Replaces the record at the position with a copy, growing the list with
  // default records when the position is at or past its end. The slot stays
  // the same, so handles to that position reach the new contents.
  void Set(std::size_t position, const Record& record) {
    while (slots_.size() <= position) slots_.push_back(std::make_shared<Record>());
    *slots_[position] = record;
  }
  // Puts the record in place of the one at the position, in a slot of its
  // own: handles to the record replaced answer empty from then on.
  void Replace(std::size_t position, Record&& record) {
    slots_[position] = std::make_shared<Record>(std::move(record));
  }
  // Removes the record at the position; the records behind it move down one.
  void Remove(std::size_t position) { slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(position)); }
  void Clear() { slots_.clear(); }

  // The position of the record a handle reaches, or -1.
  long PositionOf(const RecordHandle<Record>& handle) const {
    const std::shared_ptr<Record> record = handle.Lock();
    for (std::size_t i = 0; record && i < slots_.size(); ++i)
      if (slots_[i] == record) return static_cast<long>(i);
    return -1;
  }

  class Iterator {
   public:
    explicit Iterator(typename std::vector<std::shared_ptr<Record>>::const_iterator at) : at_(at) {}
    Record& operator*() const { return **at_; }
    Record* operator->() const { return at_->get(); }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    typename std::vector<std::shared_ptr<Record>>::const_iterator at_;
  };
  Iterator begin() const { return Iterator(slots_.begin()); }
  Iterator end() const { return Iterator(slots_.end()); }

 private:
  void CopyFrom(const RecordList& other) {
    slots_.reserve(other.slots_.size());
    for (const auto& slot : other.slots_) slots_.push_back(std::make_shared<Record>(*slot));
  }

  std::vector<std::shared_ptr<Record>> slots_;
};

}  // namespace zx::catalogue
