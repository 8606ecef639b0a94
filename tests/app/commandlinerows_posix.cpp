#include "tests/app/commandlinerows.h"

#include <QTest>

void addShellOnlyCodeRows()
{
    QTest::newRow("blanks around it") << "echo '  DEM2026  ' | {ensayos} --hash-access-code"
                                      << "";
    QTest::newRow("a tab before it") << "printf '\\tDEM2026\\n' | {ensayos} --hash-access-code"
                                     << "";
    QTest::newRow("a blank inside") << "echo 'DEM 2026' | {ensayos} --hash-access-code"
                                    << "tres letras may\u00fasculas";
}

void addShellOnlyPasswordRows()
{
    QTest::newRow("blanks and a tab around it") << "printf '  clave-4\\t\\n' | {ensayos} --store-password"
                                                << "clave-4" << true;
    QTest::newRow("a byte-order mark and a Windows line end")
        << "printf '\\357\\273\\277clave-5\\r\\n' | {ensayos} --store-password"
        << "clave-5" << false;
    QTest::newRow("nothing but blanks") << "echo '   ' | {ensayos} --store-password"
                                        << "" << false;
}
