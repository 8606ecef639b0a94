/*
 * Drives the results grid with simulated mouse, key and wheel events and compares what its own
 * interface reports with the Qt table view and model beneath it. The grid counts rows and columns
 * from 1, with 0 meaning no row, while Qt counts from 0, so the tests convert by one wherever they
 * cross over. Most tests take a grid already on screen from a small helper, because cell positions
 * and fitted widths need a laid-out view; the rest use a bare grid. No test shares a grid with
 * another, so they can run in any order.
 */
#include "common/programerror.h"
#include "tests/support/fieldvalue_testing.h"
#include "tests/support/gridaccess.h"
#include "tests/support/gridrows.h"
#include "tests/support/messagecapture.h"
#include "ui/grid/gridaccessible.h"
#include "ui/grid/gridensayos.h"
#include "ui/grid/gridview.h"
#include "ui/grid/typeahead.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <array>
#include <vector>

namespace {

// Builds the exact text expected from a double-click: every width is padded on the left to ten
// characters, so 75 becomes eight blanks and "75", and " , " stands between neighbours but not
// before the first.
QString widthsText(const std::vector<int>& widths)
{
    QString text = QStringLiteral("ancho valor=");
    for (std::size_t i = 0; i < widths.size(); ++i)
        text += (i ? QStringLiteral(" , ") : QString()) + QString::number(widths[i]).rightJustified(10, ' ');
    return text;
}

// Element c - 1 holds the width of column c. Columns 1 to 8 add up to 735, a sum the stretch test
// relies on, so a change here must be carried over there.
const std::vector<int> kInitialWidths{75, 85, 55, 80, 95, 45, 180, 120, 120, 120, 120, 120, 120, 120, 120, 120};

// A grid on screen at the size the main window gives it.
struct ShownGrid {
    GridEnsayos grid;
    // The rows go in before the grid is shown, so the first layout already includes them. With the
    // default of 0 the grid comes up empty.
    ShownGrid(int rows = 0)
    {
        grid.resize(980, 370);
        for (int i = 1; i <= rows; ++i)
            addItem(grid, assayRow(i));
        grid.showAndDispatchEvents();
    }
    // The view and its header belong to the grid, so the pointers returned here must not outlive
    // this object.
    QTableView* view() const { return gridView(grid); }
    QHeaderView* header() const { return gridView(grid)->horizontalHeader(); }
    // Measures the bare text in the header's font, without the margins a section adds. Fitted
    // widths are therefore compared with it as a lower bound and not for equality.
    int textWidth(const QString& text) const { return QFontMetrics(header()->font()).horizontalAdvance(text); }
};

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table first,
// and the slot of the same name without the suffix then runs once for each row of it.
class TestGridEnsayos : public QObject {
    Q_OBJECT
private slots:
    void columnsAtStart_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("right");
        const char* headers[] = {"Nº ingreso", "Fecha", "Hora", "Usuario", "Código", "Formula", "Descripción", "med1",
                                 "med2",       "med3",  "med4", "med5",    "med6",   "med7",    "med8",        "med9"};
        // The loop counts columns from 1 as the grid does, hence the c - 1 on both arrays. Column
        // 1 and columns 8 to 16 are expected on the right, columns 2 to 7 on the left.
        for (int c = 1; c <= kGridColumnCount; ++c)
            QTest::newRow(headers[c - 1])
                << c << QString::fromUtf8(headers[c - 1]) << kInitialWidths[c - 1] << (c == 1 || c >= 8);
    }
    void columnsAtStart()
    {
        QFETCH(int, column);
        QFETCH(QString, header);
        QFETCH(int, width);
        QFETCH(bool, right);
        ShownGrid g(1);
        QCOMPARE(g.grid.header(column), header);
        QCOMPARE(g.grid.columnWidth(column), width);
        const Qt::Alignment horizontal = right ? Qt::AlignRight : Qt::AlignLeft;
        const QAbstractItemModel* model = g.view()->model();
        // The role carries vertical alignment bits as well; the mask drops them so that just left
        // or right is compared, here for the header and below for a cell.
        QCOMPARE(Qt::Alignment(model->headerData(column - 1, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) &
                     Qt::AlignHorizontal_Mask,
                 horizontal);
        QCOMPARE(Qt::Alignment(model->index(0, column - 1).data(Qt::TextAlignmentRole).toInt()) &
                     Qt::AlignHorizontal_Mask,
                 horizontal);
        // Without the editable flag the view has no reason to open an editor, which the
        // double-click and key tests check from the outside.
        QVERIFY(!(model->flags(model->index(0, column - 1)) & Qt::ItemIsEditable));
    }

    // Starts from an empty grid to pin down the state without rows, then adds five and follows the
    // selected row through a series of clicks.
    void clicksSelectWholeRowsAndNothingElse()
    {
        ShownGrid g;
        QCOMPARE(g.grid.itemCount(), 0);
        QCOMPARE(g.grid.value(), 0);
        QCOMPARE(g.grid.columnOrder(), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
        for (int i = 1; i <= 5; ++i)
            addItem(g.grid, assayRow(i));
        // Shown again so that events left over from the additions are handled before any cell
        // position is asked for.
        g.grid.showAndDispatchEvents();
        // Takes grid numbers counted from 1 and returns a point in viewport coordinates, which is
        // why the clicks go to the viewport and not to the view.
        const auto cellCentre = [&](int row, int column) {
            return g.view()->visualRect(g.view()->model()->index(row - 1, column - 1)).center();
        };

        // A click anywhere in a row selects the whole row, and a second one replaces it.
        QTest::mouseClick(g.view()->viewport(), Qt::LeftButton, {}, cellCentre(2, 3));
        QCOMPARE(g.grid.value(), 2);
        // Sixteen selected indexes are exactly one full row.
        QCOMPARE(g.view()->selectionModel()->selectedIndexes().size(), kGridColumnCount);
        // Shift would extend the selection in a view that allows ranges: rows 2 to 4 would give 48
        // indexes. Getting 16 again proves that row 4 replaced row 2.
        QTest::mouseClick(g.view()->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(4, 5));
        QCOMPARE(g.grid.value(), 4);
        QCOMPARE(g.view()->selectionModel()->selectedIndexes().size(), kGridColumnCount);

        // A header click neither sorts nor selects; a right-click opens no menu.
        QTest::mouseClick(g.header()->viewport(), Qt::LeftButton, {},
                          QPoint(g.header()->sectionViewportPosition(0) + 10, 5));
        QCOMPARE(g.grid.value(), 4);
        // Column 1 holds the number each row was made from, so a descending sort would have put 5
        // here.
        QCOMPARE(cellOf(g.grid, 1, 1), FieldValue::number(1));
        QTest::mouseClick(g.view()->viewport(), Qt::RightButton, {}, cellCentre(1, 1));
        QTest::mouseClick(g.header()->viewport(), Qt::RightButton, {}, QPoint(10, 5));
        QVERIFY(!QApplication::activePopupWidget());
        // The right-click landed on row 1, yet row 4 stays selected: the right button does not
        // move the selection either.
        QCOMPARE(g.grid.value(), 4);
    }

    void headerText()
    {
        ShownGrid g;
        // With a text the call sets the header and returns the new one; without a text it just
        // reads. Column 9 is section 8 in the Qt model.
        QCOMPARE(g.grid.header(9, QStringLiteral("Temperatura")), QStringLiteral("Temperatura"));
        QCOMPARE(g.grid.header(9), QStringLiteral("Temperatura"));
        QCOMPARE(g.view()->model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("Temperatura"));
        // Setting a longer header does not refit the column; that happens when a hidden column is
        // shown again.
        QCOMPARE(g.grid.columnWidth(9), 120);
        // Column numbers outside 1 to 16 give an empty string, both when setting and when reading.
        QCOMPARE(g.grid.header(0, QStringLiteral("x")), QString());
        QCOMPARE(g.grid.header(17), QString());
    }

    void hideAndShow()
    {
        ShownGrid g;
        g.grid.columnHide(9);
        // A hidden column reports width 0, which is also how it appears in the widths message.
        QCOMPARE(g.grid.columnWidth(9), 0);
        QVERIFY(g.header()->isSectionHidden(8));
        g.grid.columnHide(9);  // already hidden: nothing
        g.grid.columnShow(9);
        // Shown again at the fitted width of its header, not at the 120 it started with.
        const int fitted = g.grid.columnWidth(9);
        // The lower bound makes sure the header text is not cut off, and the upper one proves that
        // the starting width was not simply restored.
        QVERIFY2(fitted >= g.textWidth("med2") && fitted < 120, qPrintable(QString::number(fitted)));
        QVERIFY(!g.header()->isSectionHidden(8));

        // A column that is not hidden keeps whatever width it has.
        g.header()->resizeSection(9, 77);
        // Section 9 is column 10. It was not hidden, so showing it must leave the 77 pixels alone.
        g.grid.columnShow(10);
        QCOMPARE(g.grid.columnWidth(10), 77);

        // Out of range: nothing at all.
        g.grid.columnHide(0);
        g.grid.columnHide(17);
        g.grid.columnShow(17);
        QCOMPARE(g.header()->hiddenSectionCount(), 0);
    }

    void showFitsTheColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("headerText");
        QTest::addColumn<double>("measurement");
        QTest::addColumn<bool>("moveToFront");
        QTest::addColumn<bool>("contentWins");
        QTest::newRow("header wider than cells") << 8 << "Temperatura de ensayo" << 1.5 << false << false;
        // The measurement is displayed as "-99.999,999", much wider than the header given here, so
        // the cells must decide the width.
        QTest::newRow("cells wider than header") << 8 << "" << -99999.999 << false << true;
        QTest::newRow("first visible column gets 6 more") << 8 << "Temperatura de ensayo" << 1.5 << true << false;
    }
    void showFitsTheColumn()
    {
        QFETCH(int, column);
        QFETCH(QString, headerText);
        QFETCH(double, measurement);
        QFETCH(bool, moveToFront);
        QFETCH(bool, contentWins);
        ShownGrid g;
        for (int i = 1; i <= 3; ++i)
            addItem(g.grid, assayRow(i, "Producto", measurement));
        g.grid.header(column, headerText);
        // Puts the column first on screen. Its number stays the same, because moving a section
        // changes the visual position and not the logical index.
        if (moveToFront)
            g.header()->moveSection(g.header()->visualIndex(column - 1), 0);

        // The same column, fitted where it stands and fitted as the first visible one,
        // differs by exactly 6 pixels.
        g.grid.columnHide(column);
        // Fitting happens on the change from hidden to shown, so the hide before it is needed;
        // showing a visible column would keep its old width.
        g.grid.columnShow(column);
        const int fitted = g.grid.columnWidth(column);
        // Swaps the two situations: a column that was first goes back to its own place, position 7
        // for column 8, and otherwise it now moves to the front.
        g.header()->moveSection(g.header()->visualIndex(column - 1), moveToFront ? column - 1 : 0);
        g.grid.columnHide(column);
        g.grid.columnShow(column);
        const int fittedOther = g.grid.columnWidth(column);
        // The first visible column is 6 pixels wider, so the sign depends on which of the two fits
        // was made at the front.
        QCOMPARE(fitted - fittedOther, moveToFront ? 6 : -6);

        const int cellWidth = QFontMetrics(g.view()->font()).horizontalAdvance("-99.999,999");
        // Picks the fit made away from the front, without the 6 extra pixels, so both kinds of
        // case can use the same limits. The allowance of 30 pixels covers margins around the text.
        const int base = moveToFront ? fittedOther : fitted;
        if (contentWins) {
            QVERIFY2(base >= cellWidth && base < cellWidth + 30, qPrintable(QString::number(base)));
        } else {
            const int headerWidth = g.textWidth(headerText);
            QVERIFY2(base >= headerWidth && base < headerWidth + 30, qPrintable(QString::number(base)));
        }
    }

    void lastColumnStretchesOverTheRest()
    {
        ShownGrid g;
        for (int c = 9; c <= 15; ++c)
            g.grid.columnHide(c);
        // Column 16 starts out visible, so it has to be hidden once before showing it fits it
        // anew.
        g.grid.columnHide(16);
        g.grid.columnShow(16);
        int others = 0;
        for (int c = 1; c <= 15; ++c)
            others += g.grid.columnWidth(c);
        // Columns 9 to 15 are hidden and add 0, which leaves the starting widths of columns 1 to
        // 8: 75 + 85 + 55 + 80 + 95 + 45 + 180 + 120 = 735.
        QCOMPARE(others, 735);
        QCOMPARE(g.grid.columnWidth(16), g.view()->viewport()->width() - others);

        // With no room left the header text decides.
        g.grid.columnShow(9);
        g.grid.columnHide(16);
        // Section 6 is column 7. Raising it from 180 to 900 takes columns 1 to 8 from 735 to 1455
        // pixels, more than the 980 of the whole grid, so nothing is left to stretch over.
        g.header()->resizeSection(6, 900);
        g.grid.columnShow(16);
        QVERIFY(g.grid.columnWidth(16) < 120);
        QVERIFY(g.grid.columnWidth(16) >= g.textWidth("med9"));
    }

    void columnOrderAfterDrag()
    {
        ShownGrid g(2);
        addItem(g.grid, assayRow(3, "Descripción tres"));
        g.header()->moveSection(6, 0);
        // The list gives column numbers from left to right on screen. The checks after it show
        // that numbers still address the same data: column 7 is the description wherever it
        // stands.
        QCOMPARE(g.grid.columnOrder(), std::vector<int>({7, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
        QCOMPARE(cellOf(g.grid, 3, 7), FieldValue::text("Descripción tres"));
        QCOMPARE(g.grid.header(7), QStringLiteral("Descripción"));
        QCOMPARE(cellOf(g.grid, 3, 1), FieldValue::number(3));
    }

    // What a screen reader reads: the columns on screen in their order on screen, the
    // hidden ones left out, and the current cell where the table says it is.
    void accessibleTableFollowsTheColumnsOnScreen()
    {
        ShownGrid g(2);
        g.grid.header(8, QStringLiteral("Viscosidad"));
        // Eight columns stay visible, the number used in the child index sums below.
        for (const int hidden : {9, 10, 11, 12, 13, 14, 15, 16})
            g.grid.columnHide(hidden);
        g.header()->moveSection(6, 0);
        // Gives the table a current cell and a selected row, which the last checks of this test
        // need.
        g.grid.goTop();
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(g.view());
        QVERIFY(table && table->tableInterface());
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Resultados"));
        QAccessibleTableInterface* cells = table->tableInterface();
        QStringList headers;
        for (int c = 0; c < cells->columnCount(); ++c)
            headers << cells->columnDescription(c);
        QCOMPARE(headers, QStringList({"Descripción", "Nº ingreso", "Fecha", "Hora", "Usuario", "Código", "Formula",
                                       "Viscosidad"}));
        QCOMPARE(cells->rowCount(), 2);
        // The header cells count as children too: one header row and two data rows of eight cells
        // make 24.
        QCOMPARE(table->childCount(), 3 * 8);
        QCOMPARE(table->child(0)->role(), QAccessible::ColumnHeader);
        QCOMPARE(table->child(0)->text(QAccessible::Name), QStringLiteral("Descripción"));
        // Positions here count from 0 and follow the screen. The second place holds column 1,
        // because the description was moved in front of it, so the cell matches model index (1,
        // 0).
        QAccessibleInterface* cell = cells->cellAt(1, 1);
        QCOMPARE(cell->text(QAccessible::Name), g.view()->model()->index(1, 0).data().toString());
        // Children run row by row with the header first: 16 cells for the header and the first
        // data row, plus 1 for the second place, give 17.
        QCOMPARE(table->indexOfChild(cell), 2 * 8 + 1);
        QCOMPARE(table->child(2 * 8 + 1), cell);
        QCOMPARE(cell->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
                 QStringLiteral("Nº ingreso"));
        QCOMPARE(cells->selectedRows(), QList<int>({0}));
        // Eight header cells come first, then the current cell of row 0 in the second place, so
        // the result is 9.
        QCOMPARE(gridAccessibleChild(*g.view(), g.view()->currentIndex()), 8 + 1);
        // Model column 9 is the hidden column 10. It has no child on screen, so the answer is -1.
        QCOMPARE(gridAccessibleChild(*g.view(), g.view()->model()->index(0, 9)), -1);
    }

    void cellOutsideTheGrid_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("row 0") << 0 << 1;
        QTest::newRow("row past the end") << 3 << 1;
        QTest::newRow("column 0") << 1 << 0;
        QTest::newRow("column 17") << 1 << 17;
    }
    void cellOutsideTheGrid()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        ShownGrid g(2);
        // A position outside the grid yields an empty result and not an error, on both sides of
        // the valid range.
        QVERIFY(!cellOf(g.grid, row, column).has_value());
    }

    void widthsMessage_data()
    {
        QTest::addColumn<bool>("changeWidths");
        QTest::addColumn<bool>("onRow");
        QTest::newRow("initial widths, below the rows") << false << false;
        QTest::newRow("initial widths, on a row") << false << true;
        QTest::newRow("hidden and resized columns") << true << true;
    }
    void widthsMessage()
    {
        QFETCH(bool, changeWidths);
        QFETCH(bool, onRow);
        // Without rows, the point near the bottom of the viewport is certain to lie below the
        // rows.
        ShownGrid g(onRow ? 3 : 0);
        std::vector<int> widths = kInitialWidths;
        if (changeWidths) {
            g.grid.columnHide(9);
            // Section 2 is column 3, so the expected value changes at index 2; the hidden column 9
            // is expected as 0 at index 8.
            g.header()->resizeSection(2, 70);  // as the user dragging a divider
            widths[8] = 0;
            widths[2] = 70;
        }
        // Must exist before the double-click so that the message is recorded here for the checks
        // that follow.
        MessageCapture messages;
        const QPoint at = onRow ? g.view()->visualRect(g.view()->model()->index(1, 2)).center()
                                : QPoint(20, g.view()->viewport()->height() - 5);
        QTest::mouseDClick(g.view()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(messages.texts(), QStringList{widthsText(widths)});
        QCOMPARE(messages.shown.first().icon, MessageIcon::Information);
        QVERIFY(messages.shown.first().title.isEmpty());
        // The length is fixed by the padding: 12 characters for "ancho valor=", 16 times 10 for
        // the widths and 15 times 3 for the separators make 217.
        QCOMPARE(messages.texts().first().size(), 217);
        if (!changeWidths)
            QVERIFY(messages.texts().first().startsWith(QStringLiteral("ancho valor=        75 ,         85 , ")));
        QVERIFY(g.view()->viewport()->findChildren<QWidget*>().isEmpty());  // no editor opened

        // The header is no row area.
        QTest::mouseDClick(g.header()->viewport(), Qt::LeftButton, {}, QPoint(30, 5));
        QCOMPARE(messages.shown.size(), 1);
    }

    void typeAhead_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QString>("typed");  // "\b" is Backspace
        QTest::addColumn<QList<int>>("pauses");
        QTest::addColumn<int>("expected");
        // Rows, column 1 as shown: "123.456.789", "234.567.890", "345.678.901",
        // "          5", "abc", "233.000.000".
        QTest::newRow("selected row itself matches") << 1 << "1" << QList<int>{0} << 1;
        // The search looks at the selected row first and then goes on downwards. From row 2, "3"
        // skips "234.567.890" and stops at row 3.
        QTest::newRow("search runs from the selected row") << 2 << "3" << QList<int>{0} << 3;
        QTest::newRow("wraps round to row 1") << 3 << "1" << QList<int>{0} << 1;
        // "2" moves from row 1 to row 2. After 1100 ms "3" is a new search and reaches row 3; had
        // the text grown to "23", row 2 would still match and stay selected.
        QTest::newRow("a longer pause starts afresh") << 1 << "23" << QList<int>{0, 1100} << 3;
        // "2" and "23" both stop at row 2, "234.567.890". The third character no longer fits
        // there, so the search goes on to row 6, "233.000.000".
        QTest::newRow("three characters") << 1 << "233" << QList<int>{0, 10, 10} << 6;
        QTest::newRow("a control character empties the text") << 1 << "2\b3" << QList<int>{0, 10, 10} << 3;
        QTest::newRow("letters match without regard to case") << 1 << "aB" << QList<int>{0, 10} << 5;
        // Row 4 shows its 5 behind ten blanks and matching starts at the first character, so
        // nothing is found and row 1 stays selected.
        QTest::newRow("digits do not find blank-led numbers") << 1 << "5" << QList<int>{0} << 1;
        QTest::newRow("blanks are part of the text") << 1 << " " << QList<int>{0} << 4;
        QTest::newRow("no match keeps the selection") << 2 << "9" << QList<int>{0} << 2;
    }
    void typeAhead()
    {
        QFETCH(int, startRow);
        QFETCH(QString, typed);
        QFETCH(QList<int>, pauses);
        QFETCH(int, expected);
        GridEnsayos grid;
        for (double entry : {123456789.0, 234567890.0, 345678901.0, 5.0})
            addItem(grid, assayRow(entry));
        // An ordinary row whose first value is replaced by a text, so that letters have something
        // to match in a column of numbers.
        GridRow text = assayRow(0);
        text[0] = FieldValue::text("abc");
        addItem(grid, text);
        addItem(grid, assayRow(233000000));
        selectRow(grid, startRow);

        QTableView* view = gridView(grid);
        for (int i = 0; i < typed.size(); ++i) {
            // Each pause comes before its character and passes in real time, so the 1100 ms case
            // really waits; the exact limit is tested separately on a clock passed in by hand.
            QTest::qWait(pauses[i]);
            if (typed[i] == QLatin1Char('\b'))
                QTest::keyClick(view, Qt::Key_Backspace);
            else
                QTest::keyClick(view, typed[i].toLatin1());
        }
        QCOMPARE(grid.value(), expected);
    }

    // Characters typed up to a second apart build one search text; a longer pause starts
    // a new one; a control character only empties it.
    void typeAheadText_data()
    {
        QTest::addColumn<QString>("typed");  // "\b" is Backspace
        QTest::addColumn<QList<int>>("pauses");
        QTest::addColumn<QString>("text");
        // The limit is inclusive: 1000 ms still appends and gives "AB", while 1001 ms starts over
        // and leaves "B".
        QTest::newRow("a second apart") << "ab" << QList<int>{0, 1000} << "AB";
        QTest::newRow("just over a second") << "ab" << QList<int>{0, 1001} << "B";
        QTest::newRow("control character") << "a\bb" << QList<int>{0, 1, 1} << "B";
        QTest::newRow("upper case") << "\u00f1x" << QList<int>{0, 1} << "\u00d1X";
    }
    void typeAheadText()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, pauses);
        QFETCH(QString, text);
        TypeAhead typeAhead;
        // The time is handed to feed as a number, so the limit can be hit to the millisecond
        // without waiting. The starting value does not matter, because the cases differ in the
        // pauses between characters.
        qint64 now = 50000;
        for (int i = 0; i < typed.size(); ++i) {
            now += pauses[i];
            typeAhead.feed(typed[i] == QLatin1Char('\b') ? U'\b' : typed[i].unicode(), now);
        }
        QCOMPARE(typeAhead.text(), text);
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("expected");
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << 2 << 3;
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << 2 << 1;
        // Row 30 is the last one, so both the selection and the row count must stay as they are.
        QTest::newRow("Down on the last row appends nothing") << int(Qt::Key_Down) << 0 << 30 << 30;
        QTest::newRow("Home goes to row 1") << int(Qt::Key_Home) << 0 << 7 << 1;
        QTest::newRow("End goes to the last row") << int(Qt::Key_End) << 0 << 7 << 30;
        QTest::newRow("Enter does nothing") << int(Qt::Key_Return) << 0 << 7 << 7;
        QTest::newRow("Delete does nothing") << int(Qt::Key_Delete) << 0 << 7 << 7;
        QTest::newRow("Alt+A does nothing") << int(Qt::Key_A) << int(Qt::AltModifier) << 7 << 7;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, startRow);
        QFETCH(int, expected);
        ShownGrid g(30);
        selectRow(g.grid, startRow);
        QTest::keyClick(g.view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(g.grid.value(), expected);
        // The same count after every key shows that no row was appended by Down and none removed
        // by Delete.
        QCOMPARE(g.grid.itemCount(), 30);
        QVERIFY(g.view()->viewport()->findChildren<QWidget*>().isEmpty());
    }

    void wheel_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("expected");
        QTest::newRow("towards the user: down") << 1 << -120 << 2;
        QTest::newRow("away from the user: up") << 5 << 120 << 4;
        // Any vertical movement counts as one whole row: 15 units move as far as 120 do.
        QTest::newRow("a small step still moves one row") << 5 << -15 << 6;
        QTest::newRow("nothing above row 1") << 1 << 120 << 1;
        QTest::newRow("nothing below the last row") << 100 << -120 << 100;
    }
    void wheel()
    {
        QFETCH(int, startRow);
        QFETCH(int, delta);
        QFETCH(int, expected);
        ShownGrid g(100);
        selectRow(g.grid, startRow);
        // Read after the row is selected, since selecting may scroll the view itself.
        const int scrolled = g.view()->verticalScrollBar()->value();
        const QPointF at(50, 50);
        // The two points are the pixel delta, left empty, and the angle delta, whose vertical part
        // carries the movement. A negative value turns towards the user.
        QWheelEvent event(at, g.view()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g.view()->viewport(), &event);
        QCOMPARE(g.grid.value(), expected);
        // The wheel does not page: the view moves only to keep the row in sight.
        const QRect row = g.view()->visualRect(g.view()->model()->index(expected - 1, 0));
        QVERIFY(g.view()->viewport()->rect().contains(row.center()));
        // The first rows are in sight together, so moving among them must not scroll at all. For
        // the results 6 and 100 the check above, that the row is visible, is enough.
        if (expected <= 5)
            QCOMPARE(g.view()->verticalScrollBar()->value(), scrolled);
    }

    void addItemSizeMismatch_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("none") << 0;
        QTest::newRow("15") << 15;
        QTest::newRow("17") << 17;
    }
    void addItemSizeMismatch()
    {
        QFETCH(int, size);
        GridEnsayos grid;
        addItem(grid, assayRow(1));
        // The grid has 16 columns, so the cases cover no values, one too few and one too many.
        const std::vector<FieldValue> values(size, FieldValue::number(1));
        try {
            addItem(grid, values);
            // Reached if the call returns normally; without it a missing exception would go
            // unnoticed.
            QFAIL("no error");
        } catch (const ProgramError& e) {
            QCOMPARE(e.subsystem(), std::string("Grid"));
            QCOMPARE(std::string(e.what()), std::string("Grid.AddItem: Item size mismatch. Program Terminated."));
        }
        // The row added beforehand is still there alone, so a rejected row leaves nothing behind.
        QCOMPARE(grid.itemCount(), 1);
    }

    void modelStaysConsistent()
    {
        GridEnsayos grid;
        // Stays attached for the whole test and checks the model whenever it signals a change, so
        // a wrong insert or remove notification becomes a test failure even where the counts come
        // out right.
        QAbstractItemModelTester tester(gridView(grid)->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 1; i <= 50; ++i)
            addItem(grid, assayRow(i));
        QCOMPARE(grid.itemCount(), 50);
        grid.goTop();
        QCOMPARE(gridView(grid)->model()->rowCount(), 50);
        // The second batch arrives after a row has been selected, unlike the first.
        for (int i = 51; i <= 60; ++i)
            addItem(grid, assayRow(i));
        QCOMPARE(gridView(grid)->model()->rowCount(), 60);
        grid.deleteAllItems();
        QCOMPARE(grid.itemCount(), 0);
        QCOMPARE(grid.value(), 0);
        // A grid that has been emptied must accept rows again, starting from row 1.
        addItem(grid, assayRow(7));
        grid.showAndDispatchEvents();
        QCOMPARE(gridView(grid)->model()->rowCount(), 1);
        QCOMPARE(cellOf(grid, 1, 1), FieldValue::number(7));
    }

    void deleteAllItemsKeepsColumns()
    {
        ShownGrid g(5);
        selectRow(g.grid, 3);
        g.grid.header(8, QStringLiteral("pH"));
        g.grid.columnHide(9);
        g.header()->resizeSection(9, 90);
        g.header()->moveSection(6, 0);
        // Taken after the move, so the comparison at the end proves that the dragged order
        // survives and not just the starting one.
        const std::vector<int> order = g.grid.columnOrder();
        g.grid.deleteAllItems();
        QCOMPARE(g.grid.itemCount(), 0);
        QCOMPARE(g.grid.value(), 0);
        QCOMPARE(g.grid.header(8), QStringLiteral("pH"));
        QCOMPARE(g.grid.columnWidth(9), 0);
        QCOMPARE(g.grid.columnWidth(10), 90);
        QCOMPARE(g.grid.columnOrder(), order);
    }

    void goTopAndValue()
    {
        GridEnsayos grid;
        grid.goTop();
        QCOMPARE(grid.value(), 0);
        // On an empty grid both going to the top and selecting a row leave the value at 0.
        selectRow(grid, 1);
        QCOMPARE(grid.value(), 0);
        addItems(grid, 200, [](int i) { return assayRow(i); });
        grid.resize(980, 370);
        grid.showAndDispatchEvents();
        selectRow(grid, 150);
        QCOMPARE(grid.value(), 150);
        // Proves that row 150 really scrolled the view; otherwise the return to 0 at the end would
        // show nothing.
        QVERIFY(gridView(grid)->verticalScrollBar()->value() > 0);
        selectRow(grid, 201);  // no such row
        QCOMPARE(grid.value(), 150);
        grid.goTop();
        QCOMPARE(grid.value(), 1);
        QCOMPARE(gridView(grid)->currentIndex().row(), 0);
        QCOMPARE(gridView(grid)->verticalScrollBar()->value(), 0);
    }

    void showRunsEveryWaitingEvent()
    {
        GridEnsayos grid;
        addItem(grid, assayRow(1));
        int seen = 0;
        // No row count can be -1, so this value would reveal that the timer did not run.
        int rowsSeen = -1;
        // The timer call queues another one while events are already being handled. With the one
        // queued below that makes three, so a single pass over the events waiting at the start
        // would not be enough.
        QTimer::singleShot(0, &grid, [&] {
            ++seen;
            rowsSeen = gridView(grid)->model()->rowCount();
            QMetaObject::invokeMethod(
                &grid, [&] { ++seen; }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            &grid, [&] { ++seen; }, Qt::QueuedConnection);
        grid.showAndDispatchEvents();
        QVERIFY(grid.isVisible());
        QCOMPARE(seen, 3);
        QCOMPARE(rowsSeen, 1);
    }

    void colours()
    {
        QWidget window;
        // A second widget that can take the keyboard focus, needed to see the grid without it.
        // Both children belong to the window and go with it.
        auto* before = new QWidget(&window);
        before->setFocusPolicy(Qt::StrongFocus);
        auto* grid = new GridEnsayos(&window);
        grid->setGeometry(10, 100, 980, 370);
        window.resize(1000, 480);
        for (int i = 1; i <= 3; ++i)
            addItem(*grid, assayRow(i, "x"));
        window.show();
        // A widget has focus only while its window is active, so the colour checks would be
        // meaningless before this.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        grid->showAndDispatchEvents();
        selectRow(*grid, 2);
        QTableView* view = gridView(*grid);
        const QPalette system = QGuiApplication::palette();
        // A blank spot inside the description cell of a row, and one below the rows.
        const auto spot = [&](int row) {
            // Index 6 is the description, which holds just "x" at its left edge, so 20 pixels in
            // from the right there is background alone.
            const QRect cell = view->visualRect(view->model()->index(row, 6));
            return QPoint(cell.right() - 20, cell.center().y());
        };
        // Paints the viewport afresh on every call, so the colour reflects the focus at that
        // moment.
        const auto colourAt = [&](QPoint p) { return view->viewport()->grab().toImage().pixelColor(p); };

        view->setFocus();
        QVERIFY(view->hasFocus());
        QCOMPARE(colourAt(spot(0)), QColor(243, 243, 243));
        QCOMPARE(colourAt(QPoint(20, view->viewport()->height() - 5)), QColor(243, 243, 243));
        // Row 2 of the grid is model row 1. It is drawn in the highlight colour while the table
        // has focus and in the button colour once the focus is elsewhere.
        QCOMPARE(colourAt(spot(1)), system.color(QPalette::Active, QPalette::Highlight));

        before->setFocus();
        QVERIFY(!view->hasFocus());
        QCOMPARE(colourAt(spot(1)), system.color(QPalette::Active, QPalette::Button));
        QCOMPARE(colourAt(spot(0)), QColor(243, 243, 243));

        // Text: black on unselected rows. Anti-aliased at 9 points, black strokes may come
        // out a dark grey, but far darker than anything else in the cell.
        const QRect number = view->visualRect(view->model()->index(0, 0));
        const QImage image = view->viewport()->grab().toImage();
        int darkest = 255;
        // Leaves out the outermost pixels of the cell, so that a line along its edge is not taken
        // for text.
        for (int x = number.left() + 1; x < number.right(); ++x)
            for (int y = number.top() + 1; y < number.bottom(); ++y)
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
        QVERIFY2(darkest < 100, qPrintable(QString::number(darkest)));
    }
};

// Supplies main with an application object and runs the tests. The include after it is needed
// because a class with Q_OBJECT is defined in this source file and its generated code must be
// compiled along with it.
QTEST_MAIN(TestGridEnsayos)
#include "test_gridensayos.moc"
