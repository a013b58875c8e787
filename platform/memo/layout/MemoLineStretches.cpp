#include "MemoLineStretches.h"

#include <algorithm>

MemoLineStretches::MemoLineStretches(const MemoText& text, int line, MemoText* givesUp)
    : text_(&text), givesUp_(givesUp), line_(line), size_(text.LineLength(line)) {
    if (size_ <= WholeUnits) {
        window_ = text.Line(line);
        whole_ = true;
    }
}

std::u16string_view MemoLineStretches::Stretch(std::size_t from, std::size_t length) {
    from = std::min(from, size_);
    length = std::min(length, size_ - from);
    if (from < from_ || from + length > from_ + window_.size())
        ReadWindow(from, length);
    return window_.substr(from - from_, length);
}

char16_t MemoLineStretches::Read(std::size_t at) {
    if (at >= size_)
        return u'\0';
    // A window a little before it too, as a scan may go back some way.
    const std::size_t back = std::min(at, WholeUnits / 4);
    ReadWindow(at - back, WholeUnits);
    return window_[at - from_];
}

void MemoLineStretches::ReadWindow(std::size_t from, std::size_t length) {
    if (whole_ || text_ == nullptr)
        return;
    length = std::min(std::max(length, WholeUnits), size_ - from);
    read_ = text_->LineMid(line_, from, length);
    // Nothing holds what the text decoded but what was copied here.
    if (givesUp_ != nullptr)
        givesUp_->ForgetDecoded(KeptUnits);
    from_ = from;
    window_ = read_;
}
