#pragma once

#include "Controls.h"
#include "Strings.h"

// The standard controls. Texts the user types or the program reads are AnsiStrings in the
// ANSI code page; captions come from the layout in Unicode and show as written whatever the
// code page is.

// Registers TLabel, TMemo, TEdit and TButton with the class registry, for layouts to name.
void RegisterStandardControls();

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);
    UnicodeString Caption() const;
    void SetCaption(const UnicodeString& caption);
    // On (the default): the label sizes itself to its caption whenever that changes.
    bool AutoSize = true;

    const TPropertyTable& Properties() const override;
    void Loaded() override;

private:
    void FitToCaption();
};

class TMemo;

// The memo's text seen as lines.
class TMemoStrings {
public:
    explicit TMemoStrings(TMemo& memo) : memo_(memo) {}

    // The lines the memo shows: each displayed row counts, so a line the memo wraps counts
    // once per row; an empty last line does not count, and an empty memo has 0 lines.
    int Count() const;
    // The same, but no more than `limit`: rows past it are not counted, so a caller that never
    // looks past a limit need not pay for counting the whole text.
    int CountUpTo(int limit) const;
    // Replaces the text with the file's (CR LF, lone CR and lone LF all break lines; the
    // text ends at the first NUL byte). On failure the memo keeps its text: EFOpenError when
    // the file cannot be opened, EInOutError when a read fails, EInvalidOperation "Text
    // exceeds memo capacity" when it is larger than MemoCapacity, checked before the file is
    // read (and again should it grow while read).
    void LoadFromFile(const AnsiString& fileName);
    void Clear();
    // The whole text, with CR LF between lines.
    AnsiString Text() const;
    void SetText(const AnsiString& text);

private:
    TMemo& memo_;
};

// The largest file, in bytes, a memo takes; a larger one is refused before it is read. The
// memo keeps a big file as its bytes and decodes only what it shows, so a file this large still
// opens within a few seconds (scripts/bench measures how long); and the bound stays below 2 GiB,
// so that even a file of line breaks alone has fewer lines than an int can count.
inline constexpr long long MemoCapacity = 2047LL * 1024 * 1024;

class TMemo : public TControl {
public:
    explicit TMemo(TComponent* owner);
    ~TMemo() override;

    TMemoStrings* const Lines;
    void Clear();
    // Kept for the layout's sake: Linux has no input method of this name, so the memo uses
    // the input method the desktop provides (ibus, fcitx).
    std::string ImeName;

    void SetBounds(int left, int top, int width, int height) override;
    const TPropertyTable& Properties() const override;

private:
    TMemoStrings lines_;
};

class TEdit : public TControl {
public:
    explicit TEdit(TComponent* owner);
    AnsiString Text() const;
    void SetText(const AnsiString& text);
    std::string ImeName; // as for TMemo

    const TPropertyTable& Properties() const override;
    void Loaded() override;
};

// A push button. Enter or Space clicks the button that has the focus; no button is a
// default or cancel button, so Escape clicks none.
class TButton : public TControl {
public:
    explicit TButton(TComponent* owner);
    UnicodeString Caption() const;
    void SetCaption(const UnicodeString& caption);
    TNotifyEvent OnClick;
    // Runs OnClick as a click does, errors going to the error box.
    void Click();

    const TPropertyTable& Properties() const override;
};
