#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Whatever may stand at C:\test2.txt, with what start-up must make of it: the boxes it shows,
// the memo's text, how much of the file the record table holds and the count of "111". The
// window's own test and the command line's count run the same rows.
struct StartupFixture {
    using Prepare = std::function<void(const std::filesystem::path& dataFile)>;
    static constexpr int Unchecked = -1;

    const char* name;
    Prepare prepare;
    bool needsUnprivilegedUser; // root reads every file
    QStringList boxes;          // as the error box shows them
    QString memo;               // as Unicode, CR LF between lines; null: unchecked
    int filledBytes;            // the table holds the file's first bytes; or Unchecked
    int count111;
};

const std::vector<StartupFixture>& StartupFixtures();

// Writes bytes to a file, as they are.
void WriteBytes(const std::filesystem::path& at, const std::string& bytes);
