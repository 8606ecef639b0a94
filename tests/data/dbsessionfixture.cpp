#include "tests/data/dbsessionfixture.h"

#include "data/dbsession.h"
#include "tests/support/testdb.h"

#include <QTest>

namespace {

// A scratch database of typed columns that the program's account may read.
const char* const fixture = R"sql(
DROP DATABASE IF EXISTS ensayos_pruebas;
CREATE DATABASE ensayos_pruebas CHARACTER SET utf8mb4;
USE ensayos_pruebas;
CREATE TABLE tipos (
    id INT PRIMARY KEY,
    logico TINYINT NULL,
    entero INT NULL,
    importe DECIMAL(10,2) NULL,
    doble DOUBLE NULL,
    fecha DATE NULL,
    corto VARCHAR(10) CHARACTER SET latin1 NULL,
    nombre VARCHAR(20) NULL,
    memo TEXT NULL,
    hora TIME NULL,
    momento DATETIME NULL
);
-- 2019-02-29 and the zero date only get in under a permissive mode.
SET SESSION sql_mode = 'ALLOW_INVALID_DATES';
INSERT INTO tipos VALUES
    (1, 5, -3, 12.50, 1.5e300, '2020-02-29', 'AB', 'Pintura látex', 'AB', '08:30:00', '2021-03-04 05:06:07'),
    (2, 0, 0, 0, -2.5e-20, '2019-02-29', '', '', CONCAT('A', CHAR(0), 'B'), '00:00:00', '2000-01-01 00:00:00'),
    (3, 1, 7, 1, 0, '0000-00-00', 'X', 'Y', 'Z', '23:59:59', '1999-12-31 23:59:59'),
    (4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
GRANT SELECT ON ensayos_pruebas.* TO usuario_sistemas@'127.0.0.1';
)sql";

}  // namespace

void openScratchDatabase(DbSession& session)
{
    QCOMPARE(testdb::adminExec(QString::fromUtf8(fixture)), QString());
    Outcome<DbSession, SessionFailure> connected = testdb::connectAsProgram();
    QVERIFY2(connected, testdb::why(connected));
    session = std::move(*connected);
    const Outcome<void, SessionFailure> selected = session.selectDatabase("ensayos_pruebas");
    QVERIFY2(selected, testdb::why(selected));
}

void dropScratchDatabase()
{
    if (testdb::missingSettings().isEmpty())
        testdb::adminExec(QStringLiteral("REVOKE SELECT ON ensayos_pruebas.* FROM usuario_sistemas@'127.0.0.1';"
                                         "DROP DATABASE IF EXISTS ensayos_pruebas;"));
}
