#include "core/messages.h"
#include "core/sheet/exportsheet.h"
#include "core/sheet/temporaryfolder.h"
#include "core/sheet/xlsxtarget.h"
#include "sistemas/abm/planilla.h"
#include "tests/export/xlsxtargetfixture.h"
#include "tests/support/filecontent.h"
#include "tests/support/gridaccess.h"
#include "tests/support/gridrows.h"
#include "tests/support/messagecapture.h"
#include "tests/support/platformprograms.h"
#include "tests/support/progresswatch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <semaphore>
#include <thread>

namespace {

// A target whose fitting of the columns waits until it is let go, as a step that takes its
// time does; every step is the real target's.
class HeldStep : public SheetTarget {
public:
    explicit HeldStep(std::unique_ptr<SheetTarget> target) : target_(std::move(target)) {}

    Outcome<void, SheetFailure> startWorkbook(const WorkbookStart& start) override
    {
        return target_->startWorkbook(start);
    }
    Outcome<void, SheetFailure> writeHeaderRow(std::span<const std::string> texts) override
    {
        return target_->writeHeaderRow(texts);
    }
    Outcome<void, SheetFailure> writeDataRow(std::span<const SheetValue> values) override
    {
        return target_->writeDataRow(values);
    }
    Outcome<void, SheetFailure> fitColumns() override
    {
        held.release();
        letGo.acquire();
        return target_->fitColumns();
    }
    Outcome<void, SheetFailure> finishTitleCell() override { return target_->finishTitleCell(); }
    Outcome<void, SheetFailure> save() override { return target_->save(); }
    Outcome<void, SheetFailure> show() override { return target_->show(); }
    void interrupt() override { target_->interrupt(); }
    void abandon() override { target_->abandon(); }

    std::binary_semaphore held{0};
    std::binary_semaphore letGo{0};

private:
    std::unique_ptr<SheetTarget> target_;
};

}  // namespace

class TestXlsxTarget : public QObject {
    Q_OBJECT
private slots:
    // A command's program that is not there is named, with the setting, in the message;
    // a path with blanks needs its quotes, and without them is named cut at its first.
    void spreadsheetCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("refusal");  // none when the program is there
        const auto notFound = [](const QString& program) {
            return "No se encuentra el programa \u00ab" + program +
                   "\u00bb que indica SpreadsheetCommand en la configuraci\u00f3n; la planilla no se escribi\u00f3.";
        };
        const QString withBlanks =
            QDir::toNativeSeparators(programs_.filePath(QStringLiteral("Hoja de c\u00e1lculo/calc") + kProgramSuffix));
        QTest::newRow("program on PATH") << kProgramOnPath << "";
        QTest::newRow("program with arguments") << kProgramWithArguments << "";
        QTest::newRow("absolute path") << kProgramByPath << "";
        QDir().mkpath(QFileInfo(withBlanks).path());
        writeFile(withBlanks, "#!/bin/sh\n");
        QFile::setPermissions(withBlanks, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QTest::newRow("a path with blanks in quotes") << "\"" + withBlanks + "\" --calc"
                                                      << "";
        QTest::newRow("a path with blanks without quotes")
            << withBlanks + " --calc" << notFound(withBlanks.left(withBlanks.indexOf(' ')));
        QTest::newRow("no such program") << "no-such-spreadsheet-program" << notFound("no-such-spreadsheet-program");
        QTest::newRow("no such path") << "/nonexistent/calc" << notFound("/nonexistent/calc");
        const QString plain = QDir::temp().filePath("ensayos-not-a-program");
        QTest::newRow("not executable") << plain << notFound(plain);
        QTest::newRow("blank command") << "  "
                                       << "SpreadsheetCommand, en la configuraci\u00f3n, no indica ning\u00fan "
                                          "programa; la planilla no se escribi\u00f3.";
    }
    void spreadsheetCommands()
    {
        QFETCH(QString, command);
        QFETCH(QString, refusal);
        QFile plain(QDir::temp().filePath("ensayos-not-a-program"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const auto viewer = makeCommandViewer(command.toStdString());
        plain.remove();
        if (!refusal.isEmpty()) {
            QVERIFY(!viewer);
            QCOMPARE(QString::fromStdString(sheetFailureText(viewer.error())), refusal);
            return;
        }
        QVERIFY2(viewer, viewer ? "" : sheetFailureText(viewer.error()).c_str());
        QTemporaryDir place;
        QTemporaryDir scratch;
        {
            XlsxOpener opener({place.path(), {}}, *viewer, scratch.path());
            QVERIFY(opener.open().ok());
        }
        // A workbook that was never written leaves nothing.
        QCOMPARE(contents(place.path()), QStringList());
        QCOMPARE(contents(scratch.path()), QStringList());
    }

    // "Planilla" names each workbook after its moment and never writes over a file: the
    // user's files of the names it would take stay as they were. Its rows' scratch folder
    // goes once the file is written.
    void eachWorkbookUnderANameOfItsOwn()
    {
        QTemporaryDir place;
        QTemporaryDir scratch;
        const QDateTime now = QDateTime::currentDateTime();
        QStringList users;
        for (int s = 0; s < 5; ++s) {
            users << datedWorkbookName(now.addSecs(s), 1);
            writeFile(place.filePath(users.last()), "del usuario");
        }
        const auto viewer = std::make_shared<KeepingViewer>();
        XlsxOpener opener({place.path(), {}}, viewer, scratch.path());
        GridEnsayos grid;
        fill(grid, 3);
        exportSheet(gridSheet(grid), opener, &grid);
        exportSheet(gridSheet(grid), opener, &grid);
        QCOMPARE(viewer->paths.size(), 2);
        static const QRegularExpression form(
            QStringLiteral(R"(^Planilla \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d( \(\d+\))?\.xlsx$)"));
        QStringList written;
        for (const QString& path : viewer->paths) {
            const QFileInfo file(path);
            QCOMPARE(QDir::cleanPath(file.path()), QDir::cleanPath(place.path()));
            QVERIFY2(form.match(file.fileName()).hasMatch(), qPrintable(file.fileName()));
            QVERIFY2(!users.contains(file.fileName()), qPrintable(file.fileName()));
            QVERIFY(readFile(path).startsWith("PK"));
            written << file.fileName();
        }
        QVERIFY(written[0] != written[1]);
        for (const QString& name : users)
            QCOMPARE(readFile(place.filePath(name)), QByteArray("del usuario"));
        QStringList expected = users + written;
        expected.sort();
        QCOMPARE(contents(place.path()), expected);
        QCOMPARE(contents(scratch.path()), QStringList());
    }

    // A workbook given its file's name (the command line's way) replaces a file there only
    // once it is complete; whatever stops it first leaves that file as it was.
    void aNamedWorkbookReplacesOnlyWhenComplete()
    {
        QTemporaryDir place;
        QTemporaryDir scratch;
        const QString path = place.filePath("semanal.xlsx");
        writeFile(path, "anterior");
        GridEnsayos grid;
        fill(grid, 2);
        MessageCapture messages;
        {
            XlsxOpener opener({place.path(), "semanal.xlsx"}, nullptr, scratch.path());
            Outcome<std::unique_ptr<SheetTarget>, SheetFailure> target = opener.open();
            QVERIFY(target);
            const Cancellation never;
            QVERIFY(copySheet(gridSheet(grid), **target, never, kMostDataRows, [](int) {}));
            QCOMPARE(readFile(path), QByteArray("anterior"));
        }
        QCOMPARE(readFile(path), QByteArray("anterior"));
        QCOMPARE(contents(place.path()), QStringList{"semanal.xlsx"});

        XlsxOpener opener({place.path(), "semanal.xlsx"}, nullptr, scratch.path());
        exportSheet(gridSheet(grid), opener, &grid);
        QCOMPARE(messages.texts(), QStringList());
        QVERIFY(readFile(path).startsWith("PK"));
        QCOMPARE(contents(place.path()), QStringList{"semanal.xlsx"});
        QCOMPARE(contents(scratch.path()), QStringList());
    }

    // Escaping a literal "_xHHHH_" lengthens a text: one at the cell's limit must still
    // fit once stored, else the whole workbook fails.
    void aTextOfEscapesAtTheLimitIsWritten()
    {
        QTemporaryDir root;
        const auto viewer = std::make_shared<KeepingViewer>();
        XlsxOpener opener({root.path(), {}}, viewer, root.path());
        GridEnsayos grid;
        fill(grid, 1);
        MessageCapture messages;
        grid.header(8, QString("_x0041_").repeated(4681));
        exportSheet(gridSheet(grid), opener, &grid);
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(viewer->paths.size(), 1);
    }

    // "Cancelar" at the progress window: no workbook, not even part of one, stays where it
    // was going, a file of the name it would have replaced stays as it was, no viewer
    // starts, nothing is said.
    void aCancelledExportLeavesNothing_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("Planilla's dated name") << QString();
        QTest::newRow("a given name, over a file") << "semanal.xlsx";
    }
    void aCancelledExportLeavesNothing()
    {
        QFETCH(QString, fileName);
        QTemporaryDir place;
        QTemporaryDir scratch;
        if (!fileName.isEmpty())
            writeFile(place.filePath(fileName), "anterior");
        const auto viewer = std::make_shared<KeepingViewer>();
        XlsxOpener opener({place.path(), fileName}, viewer, scratch.path());
        GridEnsayos grid;
        fill(grid, 300000);
        MessageCapture messages;
        const CancelAtProgress cancel;
        exportSheet(gridSheet(grid), opener, &grid);
        QVERIFY(cancel.pressed());
        QCOMPARE(messages.texts(), QStringList());
        QTRY_COMPARE(contents(scratch.path()), QStringList());
        QCOMPARE(contents(place.path()), fileName.isEmpty() ? QStringList() : QStringList{fileName});
        if (!fileName.isEmpty())
            QCOMPARE(readFile(place.filePath(fileName)), QByteArray("anterior"));
        QCOMPARE(viewer->paths, QStringList());
        QCOMPARE(grid.itemCount(), 300000);
    }

    // A cancel takes the file being written at once, from the thread that cancels, so that
    // an end of the program that does not wait for the copy leaves nothing either.
    void aCancelTakesThePartialFileAtOnce()
    {
        QTemporaryDir place;
        QTemporaryDir scratch;
        XlsxOpener opener({place.path(), {}}, nullptr, scratch.path());
        Outcome<std::unique_ptr<SheetTarget>, SheetFailure> target = opener.open();
        QVERIFY(target);
        QVERIFY((*target)->startWorkbook({"Arial", 10, {true}}));
        QVERIFY((*target)->writeHeaderRow(std::vector<std::string>{"Fecha"}));
        QCOMPARE(contents(place.path()).size(), 1);
        std::thread([&] { (*target)->interrupt(); }).join();
        QCOMPARE(contents(place.path()), QStringList());
        target->reset();
        QCOMPARE(contents(place.path()), QStringList());
        QCOMPARE(contents(scratch.path()), QStringList());
    }

    // The same through the copy of "Planilla" and --export: a cancel while a step takes its
    // time (packing a large workbook, the last, does) takes the file being written before
    // the step returns.
    void aCancelDuringAStepTakesTheFileAtOnce()
    {
        QTemporaryDir place;
        QTemporaryDir scratch;
        GridEnsayos grid;
        fill(grid, 3);
        XlsxOpener opener({place.path(), {}}, nullptr, scratch.path());
        Outcome<std::unique_ptr<SheetTarget>, SheetFailure> opened = opener.open();
        QVERIFY(opened);
        auto held = std::make_unique<HeldStep>(std::move(*opened));
        HeldStep& steps = *held;
        std::unique_ptr<SheetTarget> target = std::move(held);
        Cancellation cancellation;
        const ExportSheet sheet = gridSheet(grid);
        std::thread copy([&] { writeSheet(sheet, target, cancellation, kMostDataRows, [](int) {}); });
        steps.held.acquire();
        const QStringList before = contents(place.path());
        cancellation.cancel();
        const QStringList meanwhile = contents(place.path());
        steps.letGo.release();
        copy.join();
        QCOMPARE(before.size(), 1);
        QCOMPARE(meanwhile, QStringList());
        QVERIFY(!target);
        QCOMPARE(contents(place.path()), QStringList());
        QCOMPARE(contents(scratch.path()), QStringList());
    }

    // What keeps a workbook from being written is said in the not-available message, and
    // nothing is left behind.
    void aPlaceThatCannotBeWrittenIsNotAvailable_data()
    {
        QTest::addColumn<bool>("documents");
        QTest::addColumn<bool>("documentsUnderAFile");
        QTest::addColumn<bool>("scratchUnderAFile");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no documents folder")
            << false << false << false << "no hay una carpeta de documentos donde guardar la planilla";
        QTest::newRow("a documents folder that cannot be made")
            << true << true << false << "no se puede crear la carpeta ";
        QTest::newRow("no scratch folder") << true << false << true << "no se puede crear una carpeta en ";
    }
    void aPlaceThatCannotBeWrittenIsNotAvailable()
    {
        QFETCH(bool, documents);
        QFETCH(bool, documentsUnderAFile);
        QFETCH(bool, scratchUnderAFile);
        QFETCH(QString, reason);
        QTemporaryDir work;
        writeFile(work.filePath("archivo"), "");
        const QString place =
            !documents ? QString() : work.filePath(documentsUnderAFile ? "archivo/Ensayos" : "Documentos/Ensayos");
        const QString scratch = work.filePath(scratchUnderAFile ? "archivo/temporal" : "temporal");
        QDir().mkpath(work.filePath("temporal"));
        const auto viewer = std::make_shared<KeepingViewer>();
        XlsxOpener opener({place, {}}, viewer, scratch);
        GridEnsayos grid;
        fill(grid, 2);
        MessageCapture messages;
        exportSheet(gridSheet(grid), opener, &grid);
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.texts()[0].startsWith("Error: MS Excel not available. [" + reason) &&
                     messages.texts()[0].endsWith("]"),
                 qPrintable(messages.texts()[0]));
        QVERIFY(viewer->paths.isEmpty());
        QCOMPARE(grid.itemCount(), 2);
        if (documents && !documentsUnderAFile)
            QCOMPARE(contents(place), QStringList());
        QCOMPARE(contents(work.filePath("temporal")), QStringList());
    }

    // The folder gone before the workbook is saved: the reason, from the library and the
    // system or from the move into place, as one sentence.
    void aWorkbookThatCannotBeSavedIsToldOnce()
    {
        QTemporaryDir root;
        const QString place = root.filePath("Ensayos");
        XlsxOpener opener({place, {}}, std::make_shared<KeepingViewer>(), root.path());
        Outcome<std::unique_ptr<SheetTarget>, SheetFailure> target = opener.open();
        QVERIFY(target);
        (*target)->startWorkbook({"Arial", 10, {false}});
        (*target)->writeHeaderRow(std::vector<std::string>{"Nº ingreso"});
        QVERIFY(QDir(place).removeRecursively());
        Outcome<void, SheetFailure> shown = (*target)->save();
        if (shown)
            shown = (*target)->show();
        QVERIFY(!shown);
        const QString message = QString::fromStdString(sheetFailureText(shown.error()));
        QVERIFY2(message.startsWith("No se pudo escribir la planilla: ") && message.endsWith('.') &&
                     !message.endsWith("..") && !message.contains(".:"),
                 qPrintable(message));
    }

private:
    QTemporaryDir programs_;  // spreadsheet programs of the tests' own
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestXlsxTarget test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_xlsxtarget.moc"
