// What a typical Qt program does with the search's statement: a QSqlQueryModel over
// the QMYSQL driver, every row fetched into the model and every cell's display text read.
//   search_qsqlmodel SQL_FILE
// Prints "rows=N total_s=T checksum=C".

#include "bench/search/benchenv.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv)
{
    // Started before Qt is, so total_s also covers loading the statement, the driver and the
    // connection.
    const auto start = bench::Clock::now();
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: search_qsqlmodel SQL_FILE\n");
        return 2;
    }
    const std::string sql = bench::readFile(argv[1]);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"));
    db.setHostName(QString::fromStdString(bench::env("ENSAYOS_TEST_DB_HOST", "127.0.0.1")));
    db.setPort(static_cast<int>(bench::envPort()));
    db.setUserName(QString::fromStdString(bench::env("ENSAYOS_TEST_DB_USER")));
    db.setPassword(QString::fromStdString(bench::env("ENSAYOS_TEST_DB_PASSWORD")));
    db.setDatabaseName(QStringLiteral("tarvo"));
    if (!db.open()) {
        std::fprintf(stderr, "search_qsqlmodel: %s\n", qPrintable(db.lastError().text()));
        return 1;
    }

    std::uint64_t checksum = 0;
    int rows = 0;
    {
        // The block ends the model's life before the clock stops, so total_s includes freeing its
        // rows.
        QSqlQueryModel model;
        // The QSqlQuery constructor runs the statement at once, so the model receives an executed
        // query and a server error shows up in its lastError().
        model.setQuery(QSqlQuery(QString::fromStdString(sql), db));
        if (model.lastError().isValid()) {
            std::fprintf(stderr, "search_qsqlmodel: %s\n", qPrintable(model.lastError().text()));
            return 1;
        }
        // rowCount() counts just the rows loaded so far, so this loop has to finish before it is
        // read.
        while (model.canFetchMore())
            model.fetchMore();
        rows = model.rowCount();
        const int columns = model.columnCount();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const QString text = model.data(model.index(r, c)).toString();
                // Folds in UTF-16 units, wrapping at 64 bits: "AB" from zero gives 65 * 31 + 66 =
                // 2081. A NULL cell reads as empty text and adds nothing.
                for (QChar ch : text)
                    checksum = checksum * 31 + ch.unicode();
            }
    }
    const auto end = bench::Clock::now();
    std::printf("rows=%d total_s=%.6f checksum=%llu\n", rows, bench::seconds(start, end),
                static_cast<unsigned long long>(checksum));
    return 0;
}
