#include "MemoMimeData.h"

#include <algorithm>

namespace {

const QString PlainText = QStringLiteral("text/plain");
// What QMimeData::text() asks for first.
const QString PlainUtf8 = QStringLiteral("text/plain;charset=utf-8");

} // namespace

MemoMimeData::MemoMimeData(MemoText text) : text_(std::move(text)) {}

const MemoMimeData* MemoMimeData::Own(const QMimeData* data) {
    return dynamic_cast<const MemoMimeData*>(data);
}

QStringList MemoMimeData::formats() const {
    return text_.Length() > 0 ? QStringList{PlainText} : QStringList{};
}

bool MemoMimeData::hasFormat(const QString& mimeType) const {
    return text_.Length() > 0 && mimeType == PlainText;
}

QVariant MemoMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (text_.Length() == 0 || (mimeType != PlainText && mimeType != PlainUtf8))
        return QMimeData::retrieveData(mimeType, type);
    // Straight from the chunks into the string Qt converts for the asker, a line at a time.
    QString text(static_cast<qsizetype>(text_.Length()), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    text_.CopyRange(0, text_.Length(), [&out](const char16_t* units, std::size_t size) {
        out = std::copy_n(units, size, out);
    });
    return text;
}
