#include "MemoErrors.h"

#include <QtGlobal>

namespace {

MemoErrorHandler& CurrentHandler() {
    static MemoErrorHandler handler = [](const std::exception& error) {
        qWarning("memo: %s", error.what());
    };
    return handler;
}

} // namespace

void SetMemoErrorHandler(MemoErrorHandler handler) {
    CurrentHandler() = std::move(handler);
}

void ReportMemoError(const std::exception& error) noexcept {
    try {
        CurrentHandler()(error);
    } catch (...) {
        // The handler itself failed (memory ran out showing the box): nothing more to do.
    }
}
