// The main window as a Windows screen reader meets it: through UI Automation, the
// interface Narrator, NVDA and JAWS read, which Qt serves for the window. The client
// here is Windows' own (CUIAutomation); it asks the window by its handle, as a screen
// reader does, and walks the tree the provider gives.

#include "sistemas/abm/formmain.h"
#include "ui/grid/gridensayos.h"

#include <QTest>

#include <windows.h>

#include <oleauto.h>
#include <uiautomation.h>
#include <wrl/client.h>

#include <atomic>
#include <thread>

using Microsoft::WRL::ComPtr;

namespace {

struct Element {
    QString name;
    CONTROLTYPEID type = 0;
};

QString nameOf(IUIAutomationElement& element)
{
    BSTR name = nullptr;
    if (FAILED(element.get_CurrentName(&name)) || !name)
        return {};
    const QString text = QString::fromWCharArray(name, static_cast<qsizetype>(SysStringLen(name)));
    SysFreeString(name);
    return text;
}

// Every element under `parent` in the control view, depth first; a table's cells are
// left out, as a screen reader reads them through the table.
void collect(IUIAutomationTreeWalker& walker, IUIAutomationElement& parent, QList<Element>& found)
{
    ComPtr<IUIAutomationElement> child;
    walker.GetFirstChildElement(&parent, &child);
    while (child) {
        Element e{nameOf(*child)};
        child->get_CurrentControlType(&e.type);
        found.append(e);
        if (e.type != UIA_DataGridControlTypeId && e.type != UIA_TableControlTypeId)
            collect(walker, *child, found);
        ComPtr<IUIAutomationElement> next;
        walker.GetNextSiblingElement(child.Get(), &next);
        child = next;
    }
}

// What a client on a thread of its own, as UI Automation wants its clients, reads of the
// window `window`: its name, then every element under it.
QList<Element> readWindow(HWND window)
{
    QList<Element> found;
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return found;
    {
        ComPtr<IUIAutomation> automation;
        ComPtr<IUIAutomationElement> root;
        ComPtr<IUIAutomationTreeWalker> walker;
        if (SUCCEEDED(
                CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&automation))) &&
            SUCCEEDED(automation->ElementFromHandle(window, &root)) && root &&
            SUCCEEDED(automation->get_ControlViewWalker(&walker))) {
            found.append({nameOf(*root.Get()), 0});
            collect(*walker.Get(), *root.Get(), found);
        }
    }
    CoUninitialize();
    return found;
}

}  // namespace

class TestUia : public QObject {
    Q_OBJECT

private slots:
    void controlsAreNamedByTheirLabels()
    {
        const QStringList catalogue{QStringLiteral("Adherencia").leftJustified(60)};
        const QStringList orden{QStringLiteral("Fecha/Hora"), QStringLiteral("Producto/Formula"),
                                QStringLiteral("Descripci\u00f3n")};
        FormMain form(catalogue, orden, {[] {}, [] {}});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // The window answers the client from its own thread, which keeps turning meanwhile.
        const auto window = reinterpret_cast<HWND>(form.winId());
        std::atomic<bool> done = false;
        QList<Element> found;
        std::thread client([&] {
            found = readWindow(window);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        client.join();

        QStringList all;
        for (const Element& e : found)
            all << QStringLiteral("%1:%2").arg(e.type).arg(e.name);
        QVERIFY2(!found.isEmpty() && found.first().name == QStringLiteral("Ensayos"), qPrintable(all.join(", ")));
        QStringList inputs;
        QString grid;
        for (const Element& e : found) {
            if (e.type == UIA_ComboBoxControlTypeId || e.type == UIA_SpinnerControlTypeId ||
                e.type == UIA_EditControlTypeId)
                inputs << e.name;
            if (e.type == UIA_DataGridControlTypeId || e.type == UIA_TableControlTypeId)
                grid = e.name;
        }
        QVERIFY2(inputs == QStringList({"Ensayo", "Desde", "Hasta", "Orden", "clave"}), qPrintable(all.join(", ")));
        QCOMPARE(grid, QStringLiteral("Resultados"));
    }
};

QTEST_MAIN(TestUia)
#include "test_uia.moc"
