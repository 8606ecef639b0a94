#include "childprocess.h"
#include "closedport.h"
#include "errorreport.h"
#include "formmain.h"
#include "gridensayos.h"
#include "searchfixture.h"
#include "startup.h"
#include "testdb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>


namespace {

FormMain& form() { return *findWindow("form_main"); }

void click(const char* button) { qobject_cast<QPushButton*>(form().control(button))->click(); }

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TESTDB_REQUIRE_SERVER();
        QCOMPARE(testdb::loadFixture(kSearchFixture), QString());
    }

    void unreachableServerShowsTwoBoxesAndEnds()
    {
        StartupSettings s = fixtureSettings();
        s.ServerPort = closedPort();
        const ChildRun run = runInChild([&](std::FILE*) { MAIN(s); });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines, (QStringList{"info||ERROR => No se puede conectar con servidor |no window",
                                         "info||ERROR;No connection to server|no window"}));
    }

    void missingDatabaseRightShowsOneBoxAndEnds()
    {
        QCOMPARE(testdb::adminExec("CREATE OR REPLACE USER sin_tarvo@'127.0.0.1' IDENTIFIED BY 'sin-derechos'"),
                 QString());
        StartupSettings s = fixtureSettings();
        s.ServerUser = "sin_tarvo";
        s.ServerPassword = "sin-derechos";
        const ChildRun run = runInChild([&](std::FILE*) { MAIN(s); });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines, QStringList{"info||ERROR;No se puede conectar con; base de datos|no window"});
    }

    void windowOpensWithoutSearchingThenSalirEnds()
    {
        const ChildRun run = runInChild([](std::FILE* out) {
            QTimer::singleShot(300, [out] {
                std::fprintf(out, "title=%s focus=%s rows=%d assays=%d\n", qPrintable(form().windowTitle()),
                             qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                    : QString()),
                             form().grid()->itemCount(),
                             qobject_cast<QComboBox*>(form().control("cb_ensayo"))->count());
                std::fflush(out);
                click("bt_salir");
                std::fprintf(out, "still running\n");
            });
            MAIN(fixtureSettings());
        });
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.lines.size() == 1, qPrintable(run.lines.join(';')));
        QVERIFY2(run.lines[0].startsWith("title=Ensayos focus=cb_ensayo rows=0 assays="), qPrintable(run.lines[0]));
        QVERIFY(!run.lines[0].endsWith("assays=0"));
    }

    void closeRequestEndsAtOnce()
    {
        const ChildRun run = runInChild([](std::FILE* out) {
            QTimer::singleShot(0, [out] {
                form().close();
                std::fprintf(out, "still running\n");
            });
            MAIN(fixtureSettings());
        });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines, QStringList());
    }

    void salirDuringASearchEndsThere()
    {
        const ChildRun run = runInChild([](std::FILE* out) {
            QTimer::singleShot(0, [out] {
                qobject_cast<QLineEdit*>(form().control("txt_clave"))->setText(kAccessCode);
                // Waits in the queue until the search shows its grid.
                QTimer::singleShot(0, [out] {
                    std::fprintf(out, "rows=%d\n", form().grid()->itemCount());
                    std::fflush(out);
                    click("bt_salir");
                });
                click("bt_buscar");
                std::fprintf(out, "search returned\n");
            });
            MAIN(fixtureSettings());
        });
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.lines.size() == 1, qPrintable(run.lines.join(';')));
        QVERIFY2(run.lines[0].startsWith("rows="), qPrintable(run.lines.join(';')));
    }

    void unexpectedErrorIsLoggedShownAndEnds()
    {
        QTemporaryDir dir;
        const ChildRun run = runInChild([&](std::FILE*) {
            QDir::setCurrent(dir.path());
            QTimer::singleShot(0, [] {
                const FieldValue three[3];
                form().grid()->addItem(three);
            });
            MAIN(fixtureSettings());
        });
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(!run.lines.isEmpty(), "no message box");
        QVERIFY2(run.lines[0].startsWith(
                     "stop|Error de Programa|Grid.AddItem: Item size mismatch. Program Terminated."),
                 qPrintable(run.lines[0]));
        QVERIFY(run.lines.join('\n').contains("Llamado desde: "));
        QFile log(dir.filePath("ErrorLog.htm"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(log.readAll());
        QVERIFY(html.contains("<h1>"));
        QVERIFY(html.contains("Grid.AddItem: Item size mismatch. Program Terminated."));
        QVERIFY(!html.contains(QString::fromStdString(fixtureSettings().ServerPassword)));
    }

    void errorLogPutsTheNewestEntryFirstAndEscapes()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath("ErrorLog.htm").toStdString();
        QVERIFY(appendErrorLog(path, "primero", "a()\n"));
        QVERIFY(appendErrorLog(path, "segundo <b>&\"", "std::vector<int> f()\n"));
        QFile log(QString::fromStdString(path));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(log.readAll());
        QCOMPARE(html.count("<h1>"), 1);
        const auto second = html.indexOf("segundo &lt;b&gt;&amp;&quot;");
        QVERIFY(second > 0);
        QVERIFY(second < html.indexOf("primero"));
        QVERIFY(html.contains("std::vector&lt;int&gt; f()"));
        for (const char* label : {"Aplicaci\u00f3n:", "Fecha:", "Hora:", "Equipo:", "Usuario:", "Error:", "Llamadas:"})
            QVERIFY2(html.contains(QString::fromUtf8(label)), label);
        QVERIFY(html.trimmed().endsWith("</html>"));
    }
};

QTEST_APPLESS_MAIN(TestStartup)
#include "test_startup.moc"
