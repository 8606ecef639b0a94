#include "cli/commandline.h"
#include "tests/support/builtprogram.h"

#include <QTest>

#include <windows.h>

class TestCommandLineWindows : public QObject {
    Q_OBJECT
private slots:
    // The version that Windows shows in the file's properties is the one --version says.
    void theWindowsFileSaysTheSameVersion()
    {
        const std::wstring file = builtProgram(ENSAYOS_PROGRAM).toStdWString();
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
        QVERIFY(size > 0);
        QByteArray info(static_cast<qsizetype>(size), '\0');
        QVERIFY(GetFileVersionInfoW(file.c_str(), 0, size, info.data()));
        for (const wchar_t* name :
             {L"\\StringFileInfo\\0C0A04B0\\FileVersion", L"\\StringFileInfo\\0C0A04B0\\ProductVersion"}) {
            wchar_t* text = nullptr;
            UINT length = 0;
            QVERIFY(VerQueryValueW(info.data(), name, reinterpret_cast<void**>(&text), &length) && length > 0);
            QCOMPARE(QStringLiteral("ensayos ") + QString::fromWCharArray(text) + QLatin1Char('\n'), versionText());
        }
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        QVERIFY(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        QCOMPARE(QStringLiteral("ensayos %1.%2.%3\n")
                     .arg(HIWORD(fixed->dwFileVersionMS))
                     .arg(LOWORD(fixed->dwFileVersionMS))
                     .arg(HIWORD(fixed->dwFileVersionLS)),
                 versionText());
    }
};

QTEST_GUILESS_MAIN(TestCommandLineWindows)
#include "test_commandline_windows.moc"
