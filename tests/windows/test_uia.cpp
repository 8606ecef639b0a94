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

#include <functional>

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

}  // namespace

class TestUia : public QObject {
    Q_OBJECT
    ComPtr<IUIAutomation> automation;

private slots:
    void initTestCase()
    {
        QVERIFY(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) || true);
        QVERIFY(
            SUCCEEDED(CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&automation))));
    }

    void controlsAreNamedByTheirLabels()
    {
        const QStringList catalogue{QStringLiteral("Adherencia").leftJustified(60)};
        const QStringList orden{QStringLiteral("Fecha/Hora"), QStringLiteral("Producto/Formula"),
                                QStringLiteral("Descripci\u00f3n")};
        FormMain form(catalogue, orden, {[] {}, [] {}});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        ComPtr<IUIAutomationElement> window;
        QVERIFY(SUCCEEDED(automation->ElementFromHandle(reinterpret_cast<HWND>(form.winId()), &window)));
        QVERIFY(window);
        QCOMPARE(nameOf(*window.Get()), QStringLiteral("Ensayos"));
        ComPtr<IUIAutomationTreeWalker> walker;
        QVERIFY(SUCCEEDED(automation->get_ControlViewWalker(&walker)));
        QList<Element> found;
        collect(*walker.Get(), *window.Get(), found);

        QStringList inputs;
        QString grid;
        for (const Element& e : found) {
            if (e.type == UIA_ComboBoxControlTypeId || e.type == UIA_SpinnerControlTypeId ||
                e.type == UIA_EditControlTypeId)
                inputs << e.name;
            if (e.type == UIA_DataGridControlTypeId || e.type == UIA_TableControlTypeId)
                grid = e.name;
        }
        QStringList all;
        for (const Element& e : found)
            all << QStringLiteral("%1:%2").arg(e.type).arg(e.name);
        QVERIFY2(inputs == QStringList({"Ensayo", "Desde", "Hasta", "Orden", "clave"}), qPrintable(all.join(", ")));
        QCOMPARE(grid, QStringLiteral("Resultados"));
    }
};

QTEST_MAIN(TestUia)
#include "test_uia.moc"
