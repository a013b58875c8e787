/*
 * Tests how error numbers turn into the codes and texts that exceptions carry. Library codes go
 * straight into EInOutError, errno values go through FromErrno, which translates them where a
 * counterpart exists, and SystemErrorText is checked for the form of its ending.
 */
#include "CodePage.h"
#include "Exceptions.h"
#include "OsError.h"

#include <cerrno>
#include <gtest/gtest.h>

TEST(EInOutError, CarriesTheLibraryMessage) {
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {103, "I/O error 103"},
        {0, "I/O error 0"},
    };
    // The text is compared twice because it is held twice: as UTF-8 behind what() and as UTF-16
    // behind Message(). Codes without a text of their own, such as 103, get the numbered form.
    for (const auto& c : cases) {
        const EInOutError error(c.code);
        EXPECT_EQ(error.ErrorCode(), c.code);
        EXPECT_STREQ(error.what(), c.message);
        EXPECT_EQ(UnicodeToUtf8(error.Message()), c.message);
    }
}

TEST(EInOutError, MapsSystemErrors) {
    // In the last rows the code is the errno value itself. The numbers in their messages, 5, 28
    // and 40, are the Linux values.
    const struct {
        int error;
        int code;
        const char* message;
    } cases[] = {
        {ENOENT, 2, "File not found"},
        {ENOTDIR, 3, "Invalid filename"},
        {ENAMETOOLONG, 3, "Invalid filename"},
        {EMFILE, 4, "Too many open files"},
        {ENFILE, 4, "Too many open files"},
        {EACCES, 5, "File access denied"},
        {EPERM, 5, "File access denied"},
        {EROFS, 5, "File access denied"},
        {EISDIR, 5, "File access denied"},
        // Numbers shared with a library code of another meaning keep their own text.
        {EIO, EIO, "I/O error 5"},
        {ENOSPC, ENOSPC, "I/O error 28"},
        {ELOOP, ELOOP, "I/O error 40"},
    };
    for (const auto& c : cases) {
        const EInOutError error = EInOutError::FromErrno(c.error);
        EXPECT_EQ(error.ErrorCode(), c.code) << c.message;
        EXPECT_STREQ(error.what(), c.message);
    }
}

TEST(SystemErrorText, EndsWithoutSpaceBreakOrFullStop) {
    // The English wording relies on the C locale, which a program starts in until it calls
    // setlocale.
    EXPECT_EQ(UnicodeToUtf8(SystemErrorText(ENOENT)), "No such file or directory");
    for (int error = 1; error < 134; ++error) {
        const UnicodeString text = SystemErrorText(error);
        // This has to be an ASSERT: calling back() on an empty string below would be undefined.
        ASSERT_FALSE(text.empty()) << error;
        EXPECT_TRUE(text.back() != u' ' && text.back() != u'\n' && text.back() != u'\r' &&
                    text.back() != u'.')
            << error << ": " << UnicodeToUtf8(text);
    }
}
