#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// A Fenwick tree of the sums of a sequence of parts (a struct of counts with +=), so that the
// sums before a part, and the part where a running sum reaches a value, are found in
// O(log parts), and a part's change is added in as much. It knows nothing of what is counted.
template <typename Sums> class MemoPrefixSums {
public:
    void Reset(std::size_t size) { tree_.assign(size + 1, Sums{}); }
    // After Reset, each part's own sums go in by Set, then Link makes the tree of them in one
    // pass (no walk per part). Neither allocates.
    void Set(std::size_t index, const Sums& sums) { tree_[index + 1] = sums; }
    void Link() {
        // A node is whole once the nodes before it have added themselves to their parents.
        for (std::size_t i = 1; i < tree_.size(); ++i)
            if (const std::size_t parent = i + (i & (~i + 1)); parent < tree_.size())
                tree_[parent] += tree_[i];
    }
    void Reserve(std::size_t size) { tree_.reserve(size + 1); }
    void Add(std::size_t index, const Sums& delta) {
        for (std::size_t i = index + 1; i < tree_.size(); i += i & (~i + 1))
            tree_[i] += delta;
    }
    // The sums of the parts [0, index).
    Sums Before(std::size_t index) const {
        Sums sum{};
        for (std::size_t i = index; i > 0; i -= i & (~i + 1))
            sum += tree_[i];
        return sum;
    }
    // The largest index whose Before(index).*field is <= value: the part that holds the
    // value'th of what the field counts (or the number of parts, past the end).
    std::size_t Find(std::int64_t Sums::*field, std::int64_t value) const {
        const std::size_t size = tree_.size() - 1;
        std::size_t position = 0;
        for (std::size_t step = std::bit_floor(size); step > 0; step >>= 1) {
            if (position + step <= size && tree_[position + step].*field <= value) {
                position += step;
                value -= tree_[position].*field;
            }
        }
        return position;
    }
    std::size_t MemoryUse() const noexcept { return tree_.capacity() * sizeof(Sums); }

private:
    std::vector<Sums> tree_;
};
