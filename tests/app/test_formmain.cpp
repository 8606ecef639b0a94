#include "core/search/assaysearch.h"
#include "sistemas/abm/formmain.h"
#include "tests/app/formaccess.h"
#include "ui/grid/gridensayos.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// As start-up hands them over: descriptions filled with blanks to their column's width.
QStringList catalogue()
{
    // leftJustified only adds blanks: "Adherencia" has 10 letters and so gets 50 of them, while a
    // text longer than 60 would stay whole.
    constexpr int kColumnWidth = 60;
    return {QStringLiteral("Adherencia").leftJustified(kColumnWidth),
            QStringLiteral("Colorimetr\u00eda CIELab").leftJustified(kColumnWidth),
            QStringLiteral("Granulometr\u00eda por tamizado").leftJustified(kColumnWidth)};
}

// The order counts: the form reports the chosen option by its position from 1, so "Fecha/Hora" is
// 1 and "Descripción" is 3.
const QStringList kOrden = {QStringLiteral("Fecha/Hora"), QStringLiteral("Producto/Formula"),
                            QStringLiteral("Descripci\u00f3n")};

}  // namespace

class TestFormMain : public QObject {
    Q_OBJECT
    std::unique_ptr<FormMain> form;
    // Raised by the form's first callback and set back by init(), so each test starts from 0 and
    // can read it as the number of searches it caused itself.
    int searches = 0;

    // A control of another class than T gives null, and the callers use the result unchecked, so a
    // wrong type ends the test program instead of failing one check.
    template <typename T>
    T* get(const char* name)
    {
        return qobject_cast<T*>(form->control(QLatin1String(name)));
    }

private slots:
    void init()
    {
        searches = 0;
        form = std::make_unique<FormMain>(catalogue(), kOrden, FormMain::Actions{[this] { ++searches; }, [] {}});
    }
    void cleanup() { form.reset(); }

    // Some names are written in another case, such as "FECHAHASTA" and "Bt_Salir", so the rows
    // also hold the rule that the lookup by name ignores case.
    void controlsStandWhereTheyBelong_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("fechaDesde") << "fechaDesde" << QRect(460, 15, 120, 24);
        QTest::newRow("fechaHasta") << "FECHAHASTA" << QRect(460, 55, 120, 24);
        QTest::newRow("txt_clave") << "txt_clave" << QRect(650, 15, 100, 20);
        QTest::newRow("bt_buscar") << "bt_buscar" << QRect(880, 15, 100, 25);
        QTest::newRow("bt_planilla") << "bt_planilla" << QRect(600, 55, 100, 25);
        QTest::newRow("bt_salir") << "Bt_Salir" << QRect(880, 55, 100, 25);
        QTest::newRow("grid_ensayos") << "grid_ensayos" << QRect(10, 100, 980, 370);
    }
    void controlsStandWhereTheyBelong()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QWidget* w = form->control(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->geometry(), geometry);
    }

    // The window can be neither closed from its frame nor resized: the close and system menu hints
    // are off, and equal minimum and maximum sizes fix its extent.
    void windowAndCaptions()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Ensayos"));
        QCOMPARE(findWindow(QStringLiteral("Form_main")), form.get());
        QCOMPARE(get<QPushButton>("bt_buscar")->text(), QStringLiteral("Buscar"));
        QCOMPARE(get<QPushButton>("bt_planilla")->text(), QStringLiteral("Planilla"));
        QCOMPARE(get<QPushButton>("bt_salir")->text(), QStringLiteral("Salir"));
        QVERIFY(!(form->windowFlags() & Qt::WindowSystemMenuHint));
        QVERIFY(!(form->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(form->minimumSize(), form->maximumSize());

        QLabel* clave = get<QLabel>("lbl_clave");
        QCOMPARE(clave->text(), QStringLiteral("clave"));
        // The label is as large as its text in its own font, which differs between systems, so the
        // expected size is measured here instead of written as numbers.
        const QFontMetrics fm(clave->font());
        QCOMPARE(clave->geometry(), QRect(600, 15, fm.horizontalAdvance("clave"), fm.height()));
        QCOMPARE(get<QLineEdit>("txt_clave")->echoMode(), QLineEdit::Password);
    }

    // A screen reader says the label's caption with the control's value: the label names
    // the control right after it, by the relation its buddy makes and by the name.
    void labelsNameTheirControls_data() { addLabelledControlRows(); }
    void labelsNameTheirControls()
    {
        QFETCH(QString, control);
        QFETCH(QString, caption);
        QWidget* w = form->control(control);
        QCOMPARE(w->accessibleName(), caption);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        const auto labels = iface->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), caption);
    }

    // Values count from 1, so the first row, index 0 in Qt, reads as 1. The search count must
    // still be 0: choosing the first rows while the form is built is no change by the user.
    void listsShowTheirFirstElements()
    {
        auto* ensayo = get<QComboBox>("cb_ensayo");
        QCOMPARE(ensayo->count(), 3);
        QCOMPARE(ensayo->itemText(1), QStringLiteral("Colorimetr\u00eda CIELab"));
        auto* orden = get<QComboBox>("cb_orden");
        QCOMPARE(orden->itemText(2), QStringLiteral("Descripci\u00f3n"));
        QCOMPARE(valueOf(*form, "cb_ensayo").toInt(), 1);
        QCOMPARE(valueOf(*form, "CB_ORDEN").toInt(), 1);
        QCOMPARE(searches, 0);
    }

    // The open list shows each name whole, as a native list does: its padding is no
    // text to fit, and no row ends in "…".
    void openAssayListShowsWholeNames()
    {
        // The popup gets its real place and width only from a window that is on screen, so the
        // form is shown and exposed before anything is measured.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto* ensayo = get<QComboBox>("cb_ensayo");
        ensayo->showPopup();
        QAbstractItemView* view = ensayo->view();
        QTRY_VERIFY(view->isVisible());
        for (int row = 0; row < ensayo->count(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            const QString shown = index.data().toString();
            QVERIFY2(!shown.endsWith(QLatin1Char(' ')), qPrintable(shown));
            QVERIFY2(view->fontMetrics().horizontalAdvance(shown) < view->visualRect(index).width(), qPrintable(shown));
        }
        // The list may not grow beyond its box, so the names have to fit because their padding is
        // gone and not because the popup was widened.
        QCOMPARE(view->window()->width(), ensayo->width());
        ensayo->hidePopup();
    }

    // An empty list has no current row, index -1 in Qt, which counted from 1 gives 0. That value
    // tells "nothing chosen" apart from the first row.
    void emptyCatalogueGivesIndexZero()
    {
        FormMain empty({}, kOrden, {[this] { ++searches; }, [] {}});
        QCOMPARE(valueOf(empty, "cb_ensayo").toInt(), 0);
        QCOMPARE(searches, 0);
    }

    void initialFechaDesde_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("desde");
        QTest::newRow("6 June 2019") << QDate(2019, 6, 6) << QDate(2019, 5, 1);
        QTest::newRow("31 March 2019") << QDate(2019, 3, 31) << QDate(2019, 3, 1);
        QTest::newRow("1 March 2020") << QDate(2020, 3, 1) << QDate(2020, 1, 1);
        QTest::newRow("10 January 2021") << QDate(2021, 1, 10) << QDate(2020, 12, 1);
    }
    void initialFechaDesde()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, desde);
        QCOMPARE(::initialFechaDesde(today), desde);
    }

    void datePickersStartFromToday()
    {
        const QDate today = QDate::currentDate();
        QCOMPARE(valueOf(*form, "fechaHasta").toDate(), today);
        QCOMPARE(valueOf(*form, "fechaDesde").toDate(), ::initialFechaDesde(today));
        auto* desde = get<QDateEdit>("fechaDesde");
        QVERIFY(desde->calendarPopup());
        QVERIFY(desde->displayFormat().contains("yyyy"));
    }

    // Dates before the Gregorian calendar reached Britain (1752) too, back to the first
    // day the date editor knows.
    void datePickersReachFarBack()
    {
        // A QDateEdit starts with 14 September 1752 as its minimum and does not take a date
        // outside its range, so the early dates come back only if the form has widened it.
        auto* desde = get<QDateEdit>("fechaDesde");
        for (const QDate date : {QDate(1500, 6, 15), QDate(100, 1, 1), QDate(9999, 12, 31)}) {
            desde->setDate(date);
            QCOMPARE(valueOf(*form, "fechaDesde").toDate(), date);
        }
        QCOMPARE(searches, 0);
    }

    // The form hands over the code as typed. Leaving out the blanks around it is the business of
    // whoever compares it, not of the text box.
    void typedCodeComesBackWithItsBlanks()
    {
        QTest::keyClicks(get<QLineEdit>("txt_clave"), "  ABC1234 ");
        QCOMPARE(valueOf(*form, "txt_clave").toString(), QStringLiteral("  ABC1234 "));
    }

    // Setting the row that is already current emits no change and so no search. Jumping from row 0
    // to 2 counts once, not once per row in between, and the sort list adds the second.
    void listChangeSearchesOnlyWhenTheRowChanges()
    {
        auto* ensayo = get<QComboBox>("cb_ensayo");
        ensayo->setCurrentIndex(0);
        QCOMPARE(searches, 0);
        ensayo->setCurrentIndex(2);
        QCOMPARE(searches, 1);
        get<QComboBox>("cb_orden")->setCurrentIndex(1);
        QCOMPARE(searches, 2);
    }

    // With three rows, the first two presses go 0 to 1 to 2 and search each time; the third has
    // nowhere to go and must not search again.
    void arrowKeysSearchOncePerRowPassed()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        auto* ensayo = get<QComboBox>("cb_ensayo");
        ensayo->setFocus();
        QTest::keyClick(ensayo, Qt::Key_Down);
        QTest::keyClick(ensayo, Qt::Key_Down);
        QTest::keyClick(ensayo, Qt::Key_Down);  // already on the last row
        QCOMPARE(searches, 2);
    }

    void tabOrderFollowsCreation()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Nine controls and then the first again, so the last Tab also proves that the focus goes
        // round.
        const QStringList expected = {"cb_ensayo", "fechaDesde",  "fechaHasta", "cb_orden",     "txt_clave",
                                      "bt_buscar", "bt_planilla", "bt_salir",   "grid_ensayos", "cb_ensayo"};
        form->control("cb_ensayo")->setFocus();
        for (const QString& name : expected) {
            QWidget* focused = QApplication::focusWidget();
            QWidget* control = form->control(name);
            // The focus may rest on the control itself, on a widget that passes its focus to it,
            // or on an inner part such as a date picker's editor; each counts as having reached
            // the control.
            QVERIFY2(focused == control || focused->focusProxy() == control || control->isAncestorOf(focused),
                     qPrintable(name + " expected, focus on " + focused->objectName()));
            QTest::keyClick(focused, Qt::Key_Tab);
        }
    }

    // Enter in a field acts like Tab: the first one only moves from the code to "Buscar", and it
    // takes a second one, on the button, to search.
    void enterMovesOnAndThenPressesTheButton()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        auto* clave = get<QLineEdit>("txt_clave");
        clave->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(clave, "ABC1234");
        QTest::keyClick(clave, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form->control("bt_buscar"));
        QCOMPARE(searches, 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(searches, 1);

        // The keypad's Enter is a key of its own in Qt, so it is tried apart from Return. Leaving
        // the lists and dates this way must not search, hence the count stays 1.
        for (const char* name : {"cb_ensayo", "fechaDesde", "fechaHasta", "cb_orden"}) {
            form->control(name)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
            QVERIFY2(QApplication::focusWidget() != form->control(name), name);
        }
        QCOMPARE(searches, 1);
    }

    void buscarIsNotEnteredTwice()
    {
        int inner = 0;
        FormMain nested(catalogue(), kOrden,
                        {[&] {
                             ++inner;
                             // Only the first call clicks again. If the button let that click
                             // through, inner would reach 2 and fail the check below instead of
                             // recursing without end.
                             if (inner == 1)
                                 qobject_cast<QPushButton*>(findWindow("form_main")->control("bt_buscar"))->click();
                         },
                         [] {}});
        // The form from init() bears the same window name, so it has to go first for findWindow to
        // reach the nested one.
        form.reset();
        qobject_cast<QPushButton*>(nested.control("bt_buscar"))->click();
        QCOMPARE(inner, 1);
    }

    void centerUsesTheOuterSize()
    {
        form->center();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        // 1010 by 510 is the window with its frame. On a screen of 1920 by 1080 the division drops
        // the halves and gives (1920 - 1011) / 2 = 454 and (1080 - 511) / 2 = 284.
        QCOMPARE(form->pos(), QPoint((screen.width() - 1010 - 1) / 2, (screen.height() - 510 - 1) / 2));
    }
};

QTEST_MAIN(TestFormMain)
#include "test_formmain.moc"
