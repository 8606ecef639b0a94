// The main window as a Windows screen reader meets it, through UI Automation, the
// interface Narrator, NVDA and JAWS read. Qt's provider gives each element the name of
// its accessible interface; under Wine 8 a client reaches the window itself through the
// UI Automation library, but not below it: its COM client (CUIAutomation) cannot be
// created, and navigating to the window's children hangs inside Wine. So the window is
// read through UI Automation, and its controls through the interfaces the provider
// reads them from.

#include "sistemas/abm/formmain.h"
#include "tests/app/formaccess.h"

#include <QAccessible>
#include <QDeadlineTimer>
#include <QTest>

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr int kControlTypeProperty = 30003;
constexpr int kNameProperty = 30005;
constexpr int kWindowControlType = 50032;

struct Element {
    QString name;
    int type = 0;
};

// The window `window` as UI Automation's own library reads it, from a thread of its own
// as it wants its clients; mingw-w64's headers do not declare its client functions.
Element readWindow(HWND window)
{
    using UiaNode = void*;
    Element found;
    const HMODULE library = LoadLibraryW(L"uiautomationcore.dll");
    if (!library)
        return found;
    const auto nodeFromHandle = reinterpret_cast<HRESULT(WINAPI*)(HWND, UiaNode*)>(
        reinterpret_cast<void*>(GetProcAddress(library, "UiaNodeFromHandle")));
    const auto getPropertyValue = reinterpret_cast<HRESULT(WINAPI*)(UiaNode, int, VARIANT*)>(
        reinterpret_cast<void*>(GetProcAddress(library, "UiaGetPropertyValue")));
    const auto nodeRelease =
        reinterpret_cast<BOOL(WINAPI*)(UiaNode)>(reinterpret_cast<void*>(GetProcAddress(library, "UiaNodeRelease")));
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    UiaNode node = nullptr;
    if (nodeFromHandle && getPropertyValue && nodeRelease && SUCCEEDED(nodeFromHandle(window, &node)) && node) {
        VARIANT value;
        VariantInit(&value);
        if (SUCCEEDED(getPropertyValue(node, kNameProperty, &value)) && value.vt == VT_BSTR && value.bstrVal)
            found.name = QString::fromWCharArray(value.bstrVal, static_cast<qsizetype>(SysStringLen(value.bstrVal)));
        VariantClear(&value);
        if (SUCCEEDED(getPropertyValue(node, kControlTypeProperty, &value)) && value.vt == VT_I4)
            found.type = value.lVal;
        VariantClear(&value);
        nodeRelease(node);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    FreeLibrary(library);
    return found;
}

}  // namespace

class TestUia : public QObject {
    Q_OBJECT
    std::unique_ptr<FormMain> form;

private slots:
    void init()
    {
        const QStringList catalogue{QStringLiteral("Adherencia").leftJustified(60)};
        const QStringList orden{QStringLiteral("Fecha/Hora"), QStringLiteral("Producto/Formula"),
                                QStringLiteral("Descripci\u00f3n")};
        form = std::make_unique<FormMain>(catalogue, orden, FormMain::Actions{[] {}, [] {}});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void windowIsReadThroughUiAutomation()
    {
        // The window answers the client on its own thread, which keeps turning meanwhile.
        struct Reading {
            std::atomic<bool> done = false;
            Element window;
        };
        const auto reading = std::make_shared<Reading>();
        std::thread client([reading, window = reinterpret_cast<HWND>(form->winId())] {
            reading->window = readWindow(window);
            reading->done = true;
        });
        QDeadlineTimer deadline(30000);
        while (!reading->done && !deadline.hasExpired())
            QTest::qWait(50);
        if (!reading->done) {
            client.detach();
            QFAIL("UI Automation gave no answer within 30 seconds");
        }
        client.join();
        QCOMPARE(reading->window.name, QStringLiteral("Ensayos"));
        QCOMPARE(reading->window.type, kWindowControlType);
    }

    // On Windows a drop-down list is named by its label too, not by its row.
    void controlsAreNamedByTheirLabels_data() { addLabelledControlRows(); }
    void controlsAreNamedByTheirLabels()
    {
        QFETCH(QString, control);
        QFETCH(QString, caption);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(form->control(control));
        QCOMPARE(iface->text(QAccessible::Name), caption);
        QVERIFY(!iface->text(QAccessible::Value).isEmpty() || control == QStringLiteral("txt_clave"));
    }
};

QTEST_MAIN(TestUia)
#include "test_uia.moc"
