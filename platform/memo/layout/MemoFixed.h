#pragma once

#include <QtGlobal>
#include <cstdint>

// Qt's layout keeps widths in 1/64 px, cut to them toward zero: what is measured to compare
// with its rows is held so too.
inline std::int64_t MemoFixed(qreal pixels) noexcept {
    return static_cast<std::int64_t>(pixels * 64);
}

inline qreal MemoPixels(std::int64_t fixed) noexcept {
    return static_cast<qreal>(fixed) / 64;
}
