#include "core/table/rowstore.h"

#include <QTest>

#include <array>
#include <string>
#include <vector>

namespace {

using Row = std::array<Cell, kGridColumnCount>;

// A row of plain cells around `cell`, which stands in column `at` (from 0).
Row rowWith(const Cell& cell, int at)
{
    static const std::string entry = "     12.345";
    Row row;
    for (std::size_t c = 0; c < row.size(); ++c)
        row[c] = {entry, Cell::Kind::Number, 12345};
    row[static_cast<std::size_t>(at)] = cell;
    return row;
}

}  // namespace

// The store packs each cell's length and kind into one to four bytes, so every size where
// that takes one more byte is a place where a fault can hide; rows before and after
// must come back as well as the cell itself.
class TestRowStore : public QObject {
    Q_OBJECT
private slots:
    void cellsComeBackAsTheyWent_data()
    {
        QTest::addColumn<int>("bytes");  // of a text cell; -1 for the other cells below
        QTest::addColumn<int>("column");
        for (const int bytes : {0, 1, 31, 32, 4095, 4096, 524287, 524288})
            for (const int column : {0, 7, 15})
                QTest::newRow(qPrintable(QStringLiteral("%1 bytes in column %2").arg(bytes).arg(column + 1)))
                    << bytes << column;
        QTest::newRow("the longest text a cell holds") << -1 << 6;
        QTest::newRow("a number past its picture") << -2 << 8;
        QTest::newRow("an empty measurement") << -3 << 15;
    }
    void cellsComeBackAsTheyWent()
    {
        QFETCH(int, bytes);
        QFETCH(int, column);
        std::string text(static_cast<std::size_t>(std::max(bytes, 0)), 'x');
        Cell cell{text, Cell::Kind::Text, 0};
        if (bytes == -1) {
            // Fifty characters of four bytes each in the description's picture.
            std::string value;
            for (int i = 0; i < 60; ++i)
                value += "\xF0\x9F\x98\x80";
            cell = showCell(GridColumn::Descripcion, FieldValue::text(value), text);
            QCOMPARE(cell.text.size(), std::size_t(200));
        } else if (bytes == -2) {
            cell = showCell(GridColumn::Med2, FieldValue::number(12345678.25), text);
            QVERIFY(cell.overflows());
        } else if (bytes == -3) {
            cell = showCell(GridColumn::Med9, FieldValue(), text);
        }
        const Row before = rowWith({"antes", Cell::Kind::Text, 0}, 3);
        const Row row = rowWith(cell, column);
        const Row after = rowWith({"     99.999", Cell::Kind::Number, 99999}, 0);

        RowStore store;
        store.append(before);
        store.append(row);
        store.append(after);
        int n = 0;
        for (const Row& expected : {before, row, after}) {
            Row read;
            store.readRow(n, read);
            for (std::size_t c = 0; c < read.size(); ++c) {
                QCOMPARE(read[c], expected[c]);
                QCOMPARE(store.cell(n, static_cast<int>(c)), expected[c]);
            }
            ++n;
        }
    }

    // Rows packed elsewhere join the store without a copy and read as they were packed.
    void rowsPackedElsewhereJoin()
    {
        RowStore store;
        store.append(rowWith({"primera", Cell::Kind::Text, 0}, 1));
        RowStore batch;
        batch.append(rowWith({"segunda", Cell::Kind::Text, 0}, 1));
        batch.append(rowWith({"tercera", Cell::Kind::Text, 0}, 1));
        store.append(std::move(batch));
        store.append(rowWith({"cuarta", Cell::Kind::Text, 0}, 1));
        QCOMPARE(batch.rowCount(), 0);
        QCOMPARE(store.rowCount(), 4);
        const char* expected[] = {"primera", "segunda", "tercera", "cuarta"};
        for (int r = 0; r < 4; ++r)
            QCOMPARE(store.cell(r, 1).text, std::string_view(expected[r]));
    }

    // The search hands rows on a full block at a time: every row goes exactly once, in
    // order, whether it fills a block to its end, is larger than a block, or is the last.
    void fullBlocksAreHandedOnInOrder()
    {
        const std::string large(kRowBlockSize + 1, 'g');
        RowStore packing;
        RowStore grid;
        std::vector<std::string> expected;
        std::string text;
        const auto hand = [&] {
            RowStore full = packing.takeFullBlocks();
            const int before = grid.rowCount();
            grid.append(std::move(full));
            return grid.rowCount() - before;
        };
        QCOMPARE(hand(), 0);
        int handedWhileFilling = 0;
        for (int r = 0; r < 30000; ++r) {
            expected.push_back(r == 20000 ? large : "fila " + std::to_string(r));
            packing.append(rowWith({expected.back(), Cell::Kind::Text, 0}, 4));
            handedWhileFilling += hand();
        }
        QVERIFY(handedWhileFilling > 0);
        QVERIFY(packing.rowCount() > 0);
        grid.append(std::move(packing));
        QCOMPARE(hand(), 0);
        QCOMPARE(grid.rowCount(), static_cast<int>(expected.size()));
        for (int r = 0; r < grid.rowCount(); ++r)
            QCOMPARE(grid.cell(r, 4).text, std::string_view(expected[static_cast<std::size_t>(r)]));
    }
};

QTEST_APPLESS_MAIN(TestRowStore)
#include "test_rowstore.moc"
