#pragma once

// A double-ended queue of plain values held in one ring of storage: adding and removing at
// either end take constant time, and the elements lie in at most two contiguous runs. The
// storage grows by an eighth (eight slots at least) when full and is never given back, so a
// queue whose size has settled allocates nothing more, and a grown one wastes at most about an
// eighth.

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <span>
#include <type_traits>
#include <vector>

template <typename T>
class RingDeque {
    static_assert(std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>,
                  "the free slots of the ring hold stale copies");

    template <bool constant>
    class Iterator;

  public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    RingDeque() = default;
    RingDeque(std::initializer_list<T> values) { assign(values); }

    bool empty() const { return size_ == 0; }
    size_type size() const { return size_; }
    size_type capacity() const { return slots_.size(); }

    // Index 0 is the front.
    T& operator[](size_type i) { return slots_[slot(i)]; }
    const T& operator[](size_type i) const { return slots_[slot(i)]; }
    T& front() { return slots_[head_]; }
    const T& front() const { return slots_[head_]; }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    // The value is copied before the storage grows, so it may be one of the elements.
    void push_front(const T& value) {
        const T copy = value;
        if (size_ == capacity())
            grow();
        head_ = head_ == 0 ? capacity() - 1 : head_ - 1;
        slots_[head_] = copy;
        ++size_;
    }
    void push_back(const T& value) {
        const T copy = value;
        if (size_ == capacity())
            grow();
        slots_[slot(size_)] = copy;
        ++size_;
    }
    void pop_front() {
        head_ = slot(1);
        --size_;
    }
    void pop_back() { --size_; }
    void clear() {
        head_ = 0;
        size_ = 0;
    }
    void assign(std::initializer_list<T> values) {
        clear();
        for (const T& value : values)
            push_back(value);
    }

    // The elements from front to back as two contiguous runs, the second empty unless the
    // elements wrap round the end of the storage.
    std::array<std::span<T>, 2> runs() { return runsOf<T>(slots_.data()); }
    std::array<std::span<const T>, 2> runs() const { return runsOf<const T>(slots_.data()); }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

  private:
    size_type slot(size_type i) const {
        const size_type s = head_ + i;
        return s >= capacity() ? s - capacity() : s;
    }

    template <typename U>
    std::array<std::span<U>, 2> runsOf(U* data) const {
        const size_type first = std::min(size_, capacity() - head_);
        return {std::span<U>(data + head_, first), std::span<U>(data, size_ - first)};
    }

    void grow() {
        std::vector<T> larger(capacity() + std::max<size_type>(8, capacity() / 8));
        const auto [first, second] = runs();
        std::copy(second.begin(), second.end(),
                  std::copy(first.begin(), first.end(), larger.begin()));
        slots_.swap(larger);
        head_ = 0;
    }

    std::vector<T> slots_;
    size_type head_ = 0;  // slot of the front element
    size_type size_ = 0;
};

// Random access by position from the front.
template <typename T>
template <bool constant>
class RingDeque<T>::Iterator {
    using Ring = std::conditional_t<constant, const RingDeque, RingDeque>;

  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<constant, const T*, T*>;
    using reference = std::conditional_t<constant, const T&, T&>;

    Iterator() = default;
    Iterator(Ring* ring, size_type position) : ring_(ring), position_(position) {}
    operator Iterator<true>() const requires(!constant) { return {ring_, position_}; }

    reference operator*() const { return (*ring_)[position_]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }

    Iterator& operator++() { return *this += 1; }
    Iterator operator++(int) {
        Iterator before = *this;
        ++*this;
        return before;
    }
    Iterator& operator--() { return *this -= 1; }
    Iterator operator--(int) {
        Iterator before = *this;
        --*this;
        return before;
    }
    Iterator& operator+=(difference_type n) {
        position_ = static_cast<size_type>(static_cast<difference_type>(position_) + n);
        return *this;
    }
    Iterator& operator-=(difference_type n) { return *this += -n; }
    friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
    friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
    friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
        return static_cast<difference_type>(a.position_) -
               static_cast<difference_type>(b.position_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) {
        return a.position_ == b.position_;
    }
    friend auto operator<=>(const Iterator& a, const Iterator& b) {
        return a.position_ <=> b.position_;
    }

  private:
    Ring* ring_ = nullptr;
    size_type position_ = 0;
};
