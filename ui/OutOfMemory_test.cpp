// Memory running out inside a handler: std::bad_alloc reaches the error box as "Out of
// memory.", the memo keeps its text, and the program goes on. This binary replaces the
// global operator new, so that one allocation can be made to fail on purpose.
#include "Application.h"
#include "BoxWatcher.h"
#include "CodeCount.h"
#include "MemoView.h"
#include "QtTestMain.h"
#include "TestDrive.h"
#include "Unit1.h"
#include "private/Handles.h"

#include <QApplication>
#include <QClipboard>
#include <cstdlib>
#include <functional>
#include <new>

namespace {

// While armed, an allocation of at least this many bytes fails, once, after `skipped` such
// allocations went through.
std::size_t failNextAtLeast = 0;
int skipped = 0;
bool armed = false;

void* Allocate(std::size_t size) {
    if (armed && size >= failNextAtLeast && skipped-- == 0) {
        armed = false;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void ArmAllocationFailure(std::size_t atLeast, int skip = 0) {
    failNextAtLeast = atLeast;
    skipped = skip;
    armed = true;
}

const std::string ThreeLines = "111aaaaaaaaaa\r\n222bbbbbbbbbb\r\n111cccccccccc\r\n";

MemoView* MemoOf(const TForm1& form) {
    return static_cast<MemoView*>(form.Memo1->Handle().widget.data());
}

} // namespace

// Every form of new and delete that the program and the library may use goes through malloc
// and free, so that a sanitizer sees them match.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
    return operator new(size, nothrow);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

using Action = std::function<void(TForm1& form, const TestDrive& drive)>;
Q_DECLARE_METATYPE(Action)

class OutOfMemoryTest : public QObject {
    Q_OBJECT

private slots:
    void handlersReportOutOfMemoryAndGoOn_data() {
        QTest::addColumn<Action>("action");
        QTest::newRow("memo load of a large file")
            << Action([](TForm1& form, const TestDrive& drive) {
                   drive.Write("test2.txt", std::string(4 << 20, 'x'));
                   // The first big allocation of the load: the text itself goes into blocks
                   // the memo maps, which new does not make.
                   ArmAllocationFailure(256 << 10);
                   form.Button1->Click();
               });
        QTest::newRow("a count") << Action([](TForm1& form, const TestDrive&) {
            ArmAllocationFailure(1);
            form.Button3->Click();
        });
    }
    void handlersReportOutOfMemoryAndGoOn() {
        QFETCH(Action, action);
        TestDrive drive;
        drive.Write("test2.txt", ThreeLines);
        TForm1 form(nullptr);
        form.Create();
        form.Show();
        const QString before = MemoOf(form)->Editor().PlainText();

        BoxWatcher watcher;
        action(form, drive);
        QVERIFY2(!armed, "the allocation failed");
        QCOMPARE(watcher.Texts(), QStringList{"Out of memory."});
        QCOMPARE(MemoOf(form)->Editor().PlainText(), before);

        // The program goes on: the next count is answered.
        watcher.boxes.clear();
        form.Button3->Click();
        QCOMPARE(watcher.Texts(), QStringList{ToQString(CountMessage(0))});
    }

    // A paste that runs out of memory at any of its allocations leaves the memo as it was,
    // its undo history too, and says so; but where what failed is room the memo does without
    // (the rows it keeps of a line it counted), the paste goes in whole and counts right. Once
    // memory suffices the same paste goes in whole.
    void aPasteRunningOutOfMemoryChangesNothingOrAll() {
        TestDrive drive;
        drive.Write("test2.txt", ThreeLines);
        TForm1 form(nullptr);
        form.Create();
        form.Show();
        MemoView* memo = MemoOf(form);
        QTest::keyClicks(memo, "typed");
        const QString before = memo->Editor().PlainText();
        QString pasted;
        for (int i = 0; i < 20000; ++i)
            pasted += QStringLiteral("pasted line %1\n").arg(i);
        QApplication::clipboard()->setText(pasted);

        int failures = 0;
        for (int skip = 0;; ++skip) {
            QVERIFY2(skip < 100, "the paste kept failing");
            BoxWatcher watcher;
            ArmAllocationFailure(4 << 10, skip);
            QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
            if (armed) { // every allocation went through
                armed = false;
                QVERIFY(watcher.Texts().isEmpty());
                QCOMPARE(memo->Editor().PlainText(), QString(before).insert(5, pasted));
                break;
            }
            if (watcher.Texts().isEmpty()) {
                // What failed was room the memo does without: the paste went in whole, its
                // count is the one every row broken anew gives, and its undo takes it back.
                QCOMPARE(memo->Editor().PlainText(), QString(before).insert(5, pasted));
                const int counted = form.Memo1->Lines->Count();
                MemoModel& model = memo->Editor().Model();
                model.SetFormat(model.Breaker().Font(), model.Breaker().RowWidth());
                QCOMPARE(model.MemoLineCount(), counted);
                QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
                QCOMPARE(memo->Editor().PlainText(), before);
                continue;
            }
            ++failures;
            QCOMPARE(watcher.Texts(), QStringList{"Out of memory."});
            QCOMPARE(memo->Editor().PlainText(), before);
            QCOMPARE(form.Memo1->Lines->Count(), 3);
        }
        QVERIFY2(failures >= 3, "the paste allocates in several places");
        // One undo takes the whole paste back, a second the word typed before it.
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo->Editor().PlainText(), before);
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo->Editor().PlainText(), QString(before).remove(0, 5));
    }
};

CODECOUNT_QTEST_MAIN(OutOfMemoryTest)
#include "OutOfMemory_test.moc"
