#pragma once

#include <exception>
#include <functional>
#include <stdexcept>

// Where the memo's errors go. Qt's event delivery must not be unwound through, so what an
// event handler of the memo throws (memory running out in a paste, say) is handed to one
// handler for every memo: the program's error box, which the layer sets; by default Qt's
// warning output.
using MemoErrorHandler = std::function<void(const std::exception&)>;
void SetMemoErrorHandler(MemoErrorHandler handler);
void ReportMemoError(const std::exception& error) noexcept;

// Runs an action of the memo's own event handling, reporting what it throws.
template <typename Action> void MemoGuarded(Action&& action) noexcept {
    try {
        action();
    } catch (const std::exception& error) {
        ReportMemoError(error);
    } catch (...) {
        ReportMemoError(std::runtime_error("Unknown error"));
    }
}
