// A growable stack of plain records for the matcher's backtracking state. The first records
// live inside the object; more go to the heap. Growth reports failure instead of throwing.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace vornel {

template <typename T, size_t InlineCount>
class MatchStack {
  static_assert(std::is_trivially_copyable<T>::value, "records are copied as bytes");

 public:
  MatchStack() = default;
  ~MatchStack() {
    if (m_items != m_inline) std::free(m_items);
  }
  MatchStack(const MatchStack&) = delete;
  MatchStack& operator=(const MatchStack&) = delete;

  bool Empty() const { return m_size == 0; }
  size_t Size() const { return m_size; }
  T& Top() { return m_items[m_size - 1]; }
  const T& operator[](size_t i) const { return m_items[i]; }
  void Pop() { --m_size; }
  void Truncate(size_t size) { m_size = size; }
  void Clear() { m_size = 0; }

  // A new record on top, for the caller to fill in place; null when the heap cannot supply
  // more room, and the stack is then unchanged.
  T* Push() {
    if (m_size == m_capacity && !Grow()) return nullptr;
    return &m_items[m_size++];
  }

 private:
  bool Grow() {
    const size_t capacity = m_capacity * 2;
    if (capacity > static_cast<size_t>(-1) / sizeof(T)) return false;
    T* items = static_cast<T*>(std::malloc(capacity * sizeof(T)));
    if (items == nullptr) return false;
    std::memcpy(static_cast<void*>(items), m_items, m_size * sizeof(T));
    if (m_items != m_inline) std::free(m_items);
    m_items = items;
    m_capacity = capacity;
    return true;
  }

  T m_inline[InlineCount];
  T* m_items = m_inline;
  size_t m_size = 0;
  size_t m_capacity = InlineCount;
};

}  // namespace vornel
