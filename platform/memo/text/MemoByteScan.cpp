#include "MemoByteScan.h"

#include <cstddef>
#include <cstring>

MemoByteCounts& MemoByteCounts::operator+=(const MemoByteCounts& other) {
    lineFeeds += other.lineFeeds;
    returns += other.returns;
    pairs += other.pairs;
    separators += other.separators;
    high += other.high;
    nuls += other.nuls;
    return *this;
}

MemoByteCounts& MemoByteCounts::operator-=(const MemoByteCounts& other) {
    lineFeeds -= other.lineFeeds;
    returns -= other.returns;
    pairs -= other.pairs;
    separators -= other.separators;
    high -= other.high;
    nuls -= other.nuls;
    return *this;
}

namespace {

// The bytes [from, size) a byte at a time; a pair or a separator is counted where it starts.
void CountBytes(const unsigned char* bytes, std::size_t from, std::size_t size, bool separators,
                MemoByteCounts& counts) {
    for (std::size_t i = from; i < size; ++i) {
        const unsigned char byte = bytes[i];
        counts.lineFeeds += byte == '\n';
        counts.returns += byte == '\r';
        counts.pairs += byte == '\r' && i + 1 < size && bytes[i + 1] == '\n';
        counts.separators += separators && byte == 0xE2 && i + 2 < size && bytes[i + 1] == 0x80 &&
                             bytes[i + 2] == 0xA9;
        counts.high += byte >= 0x80;
        counts.nuls += byte == 0;
    }
}

// Byte lanes, each counting in a byte of its own; the lanes are added into the counts before a
// byte could overflow. As wide as the CPU's vectors: 16 bytes on any x86-64, 32 with AVX2.
constexpr std::size_t StepsBetweenSums = 255;
template <std::size_t Width> struct Lanes;
template <> struct Lanes<16> {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    using Signed = signed char __attribute__((vector_size(16)));
};
template <> struct Lanes<32> {
    using Bytes = unsigned char __attribute__((vector_size(32)));
    using Signed = signed char __attribute__((vector_size(32)));
};

// By reference: a vector passed by value would change the calling convention with the CPU.
template <typename Lane>
[[gnu::always_inline]] inline void Load(Lane& lane, const unsigned char* at) {
    std::memcpy(&lane, at, sizeof lane);
}

template <typename Lane> [[gnu::always_inline]] inline std::uint64_t Sum(const Lane& lane) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < sizeof lane; ++i)
        sum += lane[i];
    return sum;
}

// A comparison gives each lane all ones where it holds: taken away, that adds one. Each step
// reads two bytes past its vector, for the pair and the separator that start in it.
template <std::size_t Width, bool Separators>
[[gnu::always_inline]] inline std::size_t CountLanes(const unsigned char* bytes, std::size_t size,
                                                     MemoByteCounts& counts) {
    using Lane = typename Lanes<Width>::Bytes;
    using Signed = typename Lanes<Width>::Signed;
    std::size_t at = 0;
    while (at + Width + 2 <= size) {
        Lane feeds{}, returns{}, pairs{}, separators{}, high{}, nuls{};
        for (std::size_t step = 0; step < StepsBetweenSums && at + Width + 2 <= size;
             ++step, at += Width) {
            Lane here, next;
            Load(here, bytes + at);
            Load(next, bytes + at + 1);
            const Lane isReturn = reinterpret_cast<Lane>(here == '\r');
            feeds -= reinterpret_cast<Lane>(here == '\n');
            returns -= isReturn;
            pairs -= isReturn & reinterpret_cast<Lane>(next == '\n');
            if constexpr (Separators) {
                Lane after;
                Load(after, bytes + at + 2);
                separators -= reinterpret_cast<Lane>(here == 0xE2) &
                              reinterpret_cast<Lane>(next == 0x80) &
                              reinterpret_cast<Lane>(after == 0xA9);
            }
            // A byte from 0x80 is below zero signed, which every vector unit compares.
            high -= reinterpret_cast<Lane>(reinterpret_cast<Signed>(here) < 0);
            nuls -= reinterpret_cast<Lane>(here == 0);
        }
        counts.lineFeeds += Sum(feeds);
        counts.returns += Sum(returns);
        counts.pairs += Sum(pairs);
        counts.separators += Sum(separators);
        counts.high += Sum(high);
        counts.nuls += Sum(nuls);
    }
    return at;
}

std::size_t CountLanes16(const unsigned char* bytes, std::size_t size, bool separators,
                         MemoByteCounts& counts) {
    return separators ? CountLanes<16, true>(bytes, size, counts)
                      : CountLanes<16, false>(bytes, size, counts);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] std::size_t CountLanes32(const unsigned char* bytes, std::size_t size,
                                                 bool separators, MemoByteCounts& counts) {
    return separators ? CountLanes<32, true>(bytes, size, counts)
                      : CountLanes<32, false>(bytes, size, counts);
}
#endif

using LaneCounter = std::size_t (*)(const unsigned char*, std::size_t, bool, MemoByteCounts&);

// The widest the CPU has, chosen once.
LaneCounter WidestLanes() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
        return CountLanes32;
#endif
    return CountLanes16;
}

} // namespace

MemoByteCounts MemoByteScan::Lanes(std::string_view bytes, bool separators) {
    MemoByteCounts counts;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    static const LaneCounter counter = WidestLanes();
    const std::size_t done = counter(data, bytes.size(), separators, counts);
    CountBytes(data, done, bytes.size(), separators, counts);
    return counts;
}

MemoByteCounts MemoByteScan::Scalar(std::string_view bytes, bool separators) {
    MemoByteCounts counts;
    CountBytes(reinterpret_cast<const unsigned char*>(bytes.data()), 0, bytes.size(), separators,
               counts);
    return counts;
}
