#pragma once

#include "MemoModel.h"

#include <QString>
#include <QTextLayout>
#include <map>
#include <memory>
#include <vector>

// The laid-out lines the memo's view draws and measures: each line laid out once by the
// model's row breaker (so it has exactly the rows the model counts) and kept until the line
// is edited, the format changes or it has long left the view. Every row of a layout is
// placed one row height below the one before, its baseline at the same depth in each row,
// so rows tile the view whatever fonts a row falls back to.
//
// The caret's line may carry the input method's preedit; its layout then has the preedit
// in it (and may have more rows than the model counts, while it lasts).
class MemoLayouts {
public:
    struct Preedit {
        int line = -1;
        int position = 0; // in the line
        QString text;
        QList<QTextLayout::FormatRange> formats; // relative to the preedit
    };

    // The rows' metrics for a font: every row is as tall as a row of the font, or of its
    // Hangul fallback where that is taller, its baseline at the same depth in every row.
    void SetRowMetricsOf(const QFont& font);
    qreal RowHeight() const noexcept { return rowHeight_; }

    QTextLayout& Of(MemoModel& model, int line);
    void SetPreedit(Preedit preedit);
    const Preedit& CurrentPreedit() const noexcept { return preedit_; }
    // A position in the line as the layout holds it: past the preedit, moved by its length.
    int ToLayout(int line, int position) const;
    int FromLayout(int line, int position) const;

    void Clear() { layouts_.clear(); }
    void Changed(const MemoText::Change& change);
    // Drops the layouts of lines outside [first, last] but `also`, once there are many.
    void KeepOnly(int first, int last, int also);

private:
    std::map<int, std::unique_ptr<QTextLayout>> layouts_;
    Preedit preedit_;
    qreal rowAscent_ = 0;
    qreal rowHeight_ = 1;
};
