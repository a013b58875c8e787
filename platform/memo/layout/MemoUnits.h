#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <string_view>

// Qt's strings and the memo's text are the same UTF-16 code units: a view of one is a view of
// the other, with no copy. The memo's text is held as char16_t, Qt's as QChar.
inline std::u16string_view UnitsOf(QStringView text) noexcept {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

inline QStringView QtViewOf(std::u16string_view units) noexcept {
    return {units.data(), static_cast<qsizetype>(units.size())};
}
