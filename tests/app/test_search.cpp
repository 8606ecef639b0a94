#include "sistemas/abm/formmain.h"
#include "sistemas/abm/planilla.h"
#include "sistemas/abm/startup.h"
#include "tests/app/formaccess.h"
#include "tests/app/searchfixture.h"
#include "tests/app/searchtest.h"
#include "tests/support/gridaccess.h"
#include "tests/support/progresswatch.h"
#include "tests/support/testdb.h"
#include "ui/grid/gridensayos.h"

#include "core/sheet/exportsheet.h"

#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

class TestSearch : public SearchTest {
    Q_OBJECT

private slots:
    void fillsTheGridWithTheEntriesOfTheRange()
    {
        searchT1();
        QCOMPARE(h.messages, QStringList());
        QCOMPARE(grid().itemCount(), 3);
        // Measured zeros show; the measurements never taken (NULL) show nothing.
        const QStringList first = {"     12.345",
                                   "01/05/2019",
                                   "08:30",
                                   "usuario.de.labo",
                                   "P2",
                                   "A12",
                                   "Barniz marino",
                                   "  1.234,500",
                                   "      0,000",
                                   "    -12,500",
                                   "      7,000",
                                   "",
                                   "",
                                   "",
                                   "",
                                   ""};
        // The list counts from 0 and the columns from 1. Comparing the texts whole also holds the
        // layout: numbers stand to the right, with a point for thousands and three decimals after
        // a comma.
        for (int c = 1; c <= 16; ++c)
            QCOMPARE(text(1, c), first[c - 1]);
        QCOMPARE(text(2, 4), QStringLiteral("luis"));
        // The widest values a measurement column shows: both "999.999,999" and "-99.999,999" take
        // up all eleven characters.
        QCOMPARE(text(2, 8), QStringLiteral("999.999,999"));
        QCOMPARE(text(2, 9), QStringLiteral("-99.999,999"));
        // The last day of the range is included.
        QCOMPARE(text(3, 2), QStringLiteral("06/06/2019"));
        // The search leaves the first row selected.
        QCOMPARE(grid().value(), 1);
    }

    void titlesShowOrHideTheMeasurementColumns()
    {
        searchT1();
        QCOMPARE(grid().header(8), QStringLiteral("Viscosidad (KU)"));
        QCOMPARE(grid().header(9), QStringLiteral("pH"));
        QCOMPARE(grid().header(10), QStringLiteral("Densidad"));
        for (int c = 8; c <= 10; ++c)
            QVERIFY(grid().columnWidth(c) > 0);
        // Columns 8 to 16 are for measurements. This assay has titles for three of them, so the
        // other six have no heading and a width of 0, which hides them.
        for (int c = 11; c <= 16; ++c) {
            QCOMPARE(grid().header(c), QString());
            QCOMPARE(grid().columnWidth(c), 0);
        }

        // The change of list searches by itself. The second assay has one title only, so columns 9
        // and 10, visible until now, must lose both heading and width.
        combo("cb_ensayo")->setCurrentIndex(kT2Row - 1);
        QCOMPARE(grid().header(8), QStringLiteral("Brillo"));
        QVERIFY(grid().columnWidth(8) > 0);
        QCOMPARE(grid().header(9), QString());
        QCOMPARE(grid().columnWidth(9), 0);
        QCOMPARE(grid().columnWidth(10), 0);
        QCOMPARE(grid().itemCount(), 1);
    }

    void eachSortOptionOrdersTheRows_data()
    {
        QTest::addColumn<int>("orden");
        QTest::addColumn<QStringList>("users");
        // The same three entries each time, told apart by their user. The option's number counts
        // from 1, and searchT1() turns it into the list's index.
        QTest::newRow("Fecha/Hora") << 1 << QStringList{"usuario.de.labo", "luis", "ana"};
        QTest::newRow("Producto/Formula") << 2 << QStringList{"ana", "usuario.de.labo", "luis"};
        QTest::newRow("Descripci\u00f3n") << 3 << QStringList{"luis", "usuario.de.labo", "ana"};
    }
    void eachSortOptionOrdersTheRows()
    {
        QFETCH(int, orden);
        QFETCH(QStringList, users);
        searchT1(orden);
        QCOMPARE(column(4), users);
    }

    void dateRanges_data()
    {
        QTest::addColumn<QDate>("desde");
        QTest::addColumn<QDate>("hasta");
        QTest::addColumn<QStringList>("entries");
        // Both ends belong to the range, so a range of a single day still finds that day's entry.
        QTest::newRow("one day") << QDate(2019, 6, 6) << QDate(2019, 6, 6) << QStringList{"          2"};
        // Dates in the wrong order simply match nothing; no message is expected.
        QTest::newRow("desde after hasta") << QDate(2019, 6, 6) << QDate(2019, 5, 1) << QStringList{};
        // One day more at each end than searchT1() uses: entry 5 joins from 30 April and entry 4
        // from 7 June, which shows that both lie just outside the usual range.
        QTest::newRow("both edges") << QDate(2019, 4, 30) << QDate(2019, 6, 7)
                                    << QStringList{"          5", "     12.345", "          3", "          2",
                                                   "          4"};
    }
    void dateRanges()
    {
        QFETCH(QDate, desde);
        QFETCH(QDate, hasta);
        QFETCH(QStringList, entries);
        // Fills the grid with three rows first, so a range without entries has to clear them and
        // cannot pass on a grid that was empty anyway.
        searchT1();
        setRange(desde, hasta);
        buscar();
        QCOMPARE(h.messages, QStringList());
        // Entry 6 lies in every range but its product is not in prodvtas.
        QCOMPARE(column(1), entries);
    }

    void wrongCodesChangeNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("empty") << "";
        QTest::newRow("wrong") << "ABC1235";
        QTest::newRow("lower case") << "abc1234";
        // Blanks are ignored around the code but not inside it.
        QTest::newRow("inner blank") << "ABC 1234";
    }
    void wrongCodesChangeNothing()
    {
        QFETCH(QString, code);
        // A good search first, so that there are rows and titles which the refused ones could
        // damage.
        searchT1();
        type(code);
        buscar();
        combo("cb_orden")->setCurrentIndex(2);
        combo("cb_ensayo")->setCurrentIndex(kT2Row - 1);
        // One message for each of the three ways to start a search: the button, the sort list and
        // the assay list. All of them check the code before they touch the grid.
        QCOMPARE(h.messages, QStringList(3, QStringLiteral("Clave incorrecta")));
        QCOMPARE(grid().itemCount(), 3);
        QCOMPARE(grid().header(8), QStringLiteral("Viscosidad (KU)"));
        QCOMPARE(grid().columnWidth(11), 0);
    }

    void codeWithBlanksAroundIsAccepted()
    {
        searchT1();
        type(QStringLiteral("  ") + kAccessCode + QStringLiteral("   "));
        combo("cb_ensayo")->setCurrentIndex(kT2Row - 1);
        QCOMPARE(h.messages, QStringList());
        QCOMPARE(grid().itemCount(), 1);
    }

    void codeWithAQuoteIsSearchedLikeAnyOther()
    {
        searchT1();
        // The quote is in the assay's code from the catalogue, not in the access code. Placed as
        // it is in a statement, it would end the text there and the query would fail.
        combo("cb_ensayo")->setCurrentIndex(kQuoteRow - 1);
        QCOMPARE(h.messages, QStringList());
        QCOMPARE(column(1), QStringList{"          7"});
        QCOMPARE(grid().header(8), QStringLiteral("\u00danico"));
    }

    void changingTheDatesAloneDoesNotSearch()
    {
        searchT1();
        setRange({2019, 6, 6}, {2019, 6, 6});
        // Still the three rows of the old range; only the click applies the new dates and leaves
        // the one entry of 6 June.
        QCOMPARE(grid().itemCount(), 3);
        buscar();
        QCOMPARE(grid().itemCount(), 1);
    }

    void aSearchStartedWhileTheGridIsShownRunsNested()
    {
        type(kAccessCode);
        setRange({2019, 5, 1}, {2019, 6, 6});
        combo("cb_ensayo")->setCurrentIndex(kT1Row - 1);
        QCOMPARE(column(4), (QStringList{"usuario.de.labo", "luis", "ana"}));

        // A change that waits in the queue until the search shows its rows (its first row
        // is selected just before); input given while the statements run does not get
        // through at all.
        int rowsWhenNested = -1;
        bool emptied = false;
        // The first search has already left row 1 selected, so the selection alone proves nothing.
        // The reset tells that the outer search has begun to replace the rows.
        connect(gridView(grid())->model(), &QAbstractItemModel::modelReset, this, [&] { emptied = true; });
        QTimer waiting;
        connect(&waiting, &QTimer::timeout, this, [&] {
            // Fires on every turn of the event loop but acts once only: after the outer search has
            // emptied the grid and selected its first new row.
            if (rowsWhenNested >= 0 || !emptied || grid().value() != 1)
                return;
            // Stopped before the list changes, because the nested search turns the event loop too
            // and would let the timer fire again.
            waiting.stop();
            rowsWhenNested = grid().itemCount();
            combo("cb_orden")->setCurrentIndex(2);
        });
        waiting.start(0);
        buscar();
        // The outer search had filled the grid before showing it; the nested one
        // then ran to its end inside it, so its order is what the grid shows.
        QCOMPARE(rowsWhenNested, 3);
        QCOMPARE(column(4), (QStringList{"luis", "usuario.de.labo", "ana"}));
        QCOMPARE(h.messages, QStringList());
    }

    void aFailedQueryIsReportedNotShownAsNoEntries()
    {
        searchT1();
        QCOMPARE(testdb::adminExec("RENAME TABLE tarvo.prodvtas TO tarvo.prodvtas_fuera"), QString());
        buscar();
        // The table gets its name back before any check, since a failed check leaves the function
        // at once and the following tests would miss the table.
        QCOMPARE(testdb::adminExec("RENAME TABLE tarvo.prodvtas_fuera TO tarvo.prodvtas"), QString());
        QCOMPARE(h.messages.size(), 1);
        QVERIFY2(
            h.messages[0].startsWith(QStringLiteral("No se pudieron leer los ensayos. El servidor respondi\u00f3: ")),
            qPrintable(h.messages[0]));
        // The fixed beginning is 56 characters long, so more than 60 means that the server's own
        // words follow it.
        QVERIFY(h.messages[0].size() > 60);
        // The three rows of the earlier search must be gone too: left standing, they would pass
        // for the answer to the failed one.
        QCOMPARE(grid().itemCount(), 0);
    }

    void aConnectionKilledWhileIdleIsMadeAgain()
    {
        searchT1();
        const double id = connectionId();
        // The number is written out in full, without decimals. By default a double of seven digits
        // would turn into something like 1.23457e+06, which KILL cannot use.
        QCOMPARE(testdb::adminExec(QStringLiteral("KILL %1").arg(id, 0, 'f', 0)), QString());
        buscar();
        QCOMPARE(h.messages, QStringList());
        QCOMPARE(grid().itemCount(), 3);
        // The rows came without a message, and the new number proves that they came over a new
        // connection.
        QVERIFY(connectionId() != id);
    }

    void aFailedCatalogueQueryIsReported()
    {
        QCOMPARE(testdb::adminExec("RENAME TABLE tarvo.ensayos_configuracion TO tarvo.configuracion_fuera"), QString());
        const Outcome<std::vector<CatalogEntry>, SessionFailure> catalogue = readCatalogue(h.state->OSERVER.session());
        QCOMPARE(testdb::adminExec("RENAME TABLE tarvo.configuracion_fuera TO tarvo.ensayos_configuracion"), QString());
        QVERIFY(!catalogue && catalogue.error().kind == SessionFailure::Kind::Refused);
        QVERIFY(!h.state->OSERVER.NetErr());
    }

    // A search still running after a second shows its progress; "Cancelar" there leaves
    // the grid empty under the search's titles, says nothing, and leaves no statement of
    // the program's running on the server; the next search reads every row.
    void aLongSearchCancelledLeavesNothing()
    {
        QCOMPARE(testdb::loadFixture(bigAssay()), QString());
        const testdb::ServerSettings server = testdb::serverSettings();
        ConnectionOptions options;
        options.port = server.port;
        h.startOn(server.host, server.user, server.password, options);
        type(kAccessCode);
        setRange({2019, 5, 1}, {2019, 6, 6});
        {
            // The rows wait behind a lock until the progress window is sure to show.
            testdb::TableLock lock(QStringLiteral("ensayos_ingresos"));
            QVERIFY(lock.held());
            const CancelAtProgress cancel;
            combo("cb_ensayo")->setCurrentIndex(kBigRow - 1);
            QVERIFY(cancel.pressed());
        }
        QCOMPARE(h.messages, QStringList());
        QCOMPARE(grid().itemCount(), 0);
        QCOMPARE(grid().header(8), QStringLiteral("Brillo"));
        QTRY_COMPARE_WITH_TIMEOUT(testdb::adminValue("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                     "WHERE USER = 'usuario_sistemas' AND COMMAND <> 'Sleep'"),
                                  QStringLiteral("0"), 5000);

        buscar();
        QCOMPARE(h.messages, QStringList());
        QCOMPARE(grid().itemCount(), kBigRows);
        QCOMPARE(grid().value(), 1);
    }

    // A search ended in its configuration query, by "Cancelar" or by the server, never
    // leaves the assay searched before's titles over its empty grid, where "Planilla"
    // would copy them as this assay's: it shows none, as for an assay without titles.
    void aSearchEndedBeforeItsTitlesShowsNone_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled while the titles are read") << true;
        QTest::newRow("the titles' query refused") << false;
    }
    void aSearchEndedBeforeItsTitlesShowsNone()
    {
        QFETCH(bool, cancel);
        searchT1();
        QCOMPARE(grid().header(8), QStringLiteral("Viscosidad (KU)"));
        if (cancel) {
            // The configuration waits behind a lock until the progress window shows.
            testdb::TableLock lock(QStringLiteral("ensayos_configuracion"));
            QVERIFY(lock.held());
            const CancelAtProgress pressing;
            combo("cb_ensayo")->setCurrentIndex(kT2Row - 1);
            QVERIFY(pressing.pressed());
        } else {
            QCOMPARE(testdb::adminExec("RENAME TABLE tarvo.ensayos_configuracion TO tarvo.configuracion_fuera"),
                     QString());
            combo("cb_ensayo")->setCurrentIndex(kT2Row - 1);
            QCOMPARE(testdb::adminExec("RENAME TABLE tarvo.configuracion_fuera TO tarvo.ensayos_configuracion"),
                     QString());
        }
        if (cancel) {
            QCOMPARE(h.messages, QStringList());
        } else {
            QCOMPARE(h.messages.size(), 1);
            QVERIFY2(h.messages[0].startsWith(QStringLiteral("No se pudo leer la configuraci\u00f3n del ensayo.")),
                     qPrintable(h.messages[0]));
        }
        QCOMPARE(grid().itemCount(), 0);
        for (int c = 8; c <= 16; ++c) {
            QCOMPARE(grid().header(c), QString());
            QCOMPARE(grid().columnWidth(c), 0);
        }
        const ExportSheet sheet = gridSheet(grid());
        for (std::size_t j = 0; j < sheet.columns.size(); ++j)
            if (sheet.columns[j] >= measurementColumn(1))
                QCOMPARE(QString::fromStdString(sheet.headers[j]), QString());
        QCOMPARE(sheet.rowCount, 0);

        // The next search shows the assay's own titles again.
        buscar();
        QCOMPARE(grid().header(8), QStringLiteral("Brillo"));
        QCOMPARE(grid().itemCount(), 1);
    }

    // While a search waits on the server, the user's input reaches only "Salir": Enter
    // or a click on "Buscar" starts no second search (one would say "Clave incorrecta":
    // the code box is emptied meanwhile), and typing in a date picker changes nothing.
    void inputDuringASearchChangesNothing()
    {
        type(kAccessCode);
        setRange({2019, 5, 1}, {2019, 6, 6});
        auto* desde = qobject_cast<QDateEdit*>(h.form().control("fechaDesde"));
        auto* buscarButton = qobject_cast<QPushButton*>(h.form().control("bt_buscar"));
        // The lock keeps the search waiting on the server for as long as the attempts below need.
        testdb::TableLock lock(QStringLiteral("ensayos_ingresos"));
        QVERIFY(lock.held());
        bool tried = false;
        // The list change further down does not return until the search is over, so the attempts
        // are queued beforehand and run from within the wait.
        QTimer::singleShot(300, this, [&] {
            // A direct call and not input by the user, so it takes effect. It is the trap: a
            // second search would now find an empty code and leave a message.
            qobject_cast<QLineEdit*>(h.form().control("txt_clave"))->clear();
            buscarButton->setFocus();
            QTest::keyClick(buscarButton, Qt::Key_Return);
            QTest::keyClick(buscarButton, Qt::Key_Space);
            QTest::mouseClick(buscarButton, Qt::LeftButton);
            desde->setFocus();
            QTest::keyClicks(desde, QStringLiteral("0909"));
            QTest::keyClick(desde, Qt::Key_Up);
            tried = true;
            // Lets the waiting search go on. Without this it could not end, and the list change
            // below would not return with its rows.
            lock.release();
        });
        combo("cb_ensayo")->setCurrentIndex(kT1Row - 1);
        // Shows that the attempts were made while the search ran; otherwise the checks that follow
        // would prove nothing.
        QVERIFY(tried);
        QCOMPARE(h.messages, QStringList());
        QCOMPARE(desde->date(), QDate(2019, 5, 1));
        QCOMPARE(grid().itemCount(), 3);
    }

    // A SpreadsheetCommand whose program is not there is named in one box, not taken
    // for Excel missing.
    void planillaNamesTheMissingProgram()
    {
        searchT1();
        h.state->settings.SpreadsheetCommand = "no-such-spreadsheet-program --calc";
        qobject_cast<QPushButton*>(h.form().control("bt_planilla"))->click();
        QCOMPARE(h.messages, QStringList{"No se encuentra el programa \u00abno-such-spreadsheet-program\u00bb que "
                                         "indica SpreadsheetCommand en la configuraci\u00f3n; la planilla no se "
                                         "escribi\u00f3."});
    }

    void anEmptyCatalogueSearchesNothing()
    {
        QCOMPARE(testdb::loadFixture("DELETE FROM ensayos_configuracion"), QString());
        h.state->AENSAYOS = *readCatalogue(h.state->OSERVER.session());
        QVERIFY(h.state->AENSAYOS.empty());
        delete h.state->OFORMMAIN;
        h.state->OFORMMAIN = buildMainWindow(*h.state);
        QCOMPARE(valueOf(h.form(), "cb_ensayo").toInt(), 0);
        type(kAccessCode);
        buscar();
        type("XYZ0000");
        buscar();
        QCOMPARE(h.messages, QStringList{"Clave incorrecta"});
        QCOMPARE(grid().itemCount(), 0);
    }
};

QTEST_MAIN(TestSearch)
#include "test_search.moc"
