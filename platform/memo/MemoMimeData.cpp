/*
 * Offers a memo text to Qt as plain text while keeping it as a MemoText; a QString is made only
 * when the data is asked for. An empty text offers no format at all.
 */
#include "MemoMimeData.h"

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
    // The charset form is answered though formats() does not list it; anything else is left to the
    // base class.
    if (text_.Length() == 0 || (mimeType != PlainText && mimeType != PlainUtf8))
        return QMimeData::retrieveData(mimeType, type);
    // Straight from the chunks into the string Qt converts for the asker.
    QString text;
    // Room for the whole length is made once, so appending piece by piece does not regrow the
    // string.
    text.reserve(static_cast<qsizetype>(text_.Length()));
    text_.CopyRange(0, text_.Length(), [&text](const char16_t* units, std::size_t size) {
        text.append(reinterpret_cast<const QChar*>(units), static_cast<qsizetype>(size));
    });
    return text;
}
