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
