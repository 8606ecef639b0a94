#pragma once

#include "sistemas/abm/formmain.h"
#include "tests/app/formaccess.h"
#include "tests/app/searchfixture.h"
#include "tests/support/gridaccess.h"
#include "tests/support/testdb.h"
#include "ui/grid/gridensayos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// What the tests of the search share: the window on the fixture's server, started
// afresh for each test, and the user's steps in it.
class SearchTest : public QObject {
    Q_OBJECT

protected:
    SearchHarness h;

    GridEnsayos& grid() { return *h.form().grid(); }
    QString text(int row, int column)
    {
        QAbstractItemModel* model = gridView(grid())->model();
        return model->index(row - 1, column - 1).data().toString();
    }
    QStringList column(int c)
    {
        QStringList out;
        for (int r = 1; r <= grid().itemCount(); ++r)
            out << text(r, c);
        return out;
    }
    void type(const QString& code)
    {
        auto* clave = qobject_cast<QLineEdit*>(h.form().control("txt_clave"));
        clave->clear();
        clave->insert(code);
    }
    void setRange(QDate desde, QDate hasta)
    {
        qobject_cast<QDateEdit*>(h.form().control("fechaDesde"))->setDate(desde);
        qobject_cast<QDateEdit*>(h.form().control("fechaHasta"))->setDate(hasta);
    }
    double connectionId()
    {
        QueryResult result = testdb::query(h.state->OSERVER.session(), "SELECT CONNECTION_ID() AS id");
        return result.GetRow()->FieldGet("id").asNumber();
    }
    QComboBox* combo(const char* name) { return qobject_cast<QComboBox*>(h.form().control(name)); }
    void buscar() { qobject_cast<QPushButton*>(h.form().control("bt_buscar"))->click(); }
    void searchT1(int orden = 1)
    {
        type(kAccessCode);
        setRange({2019, 5, 1}, {2019, 6, 6});
        combo("cb_orden")->setCurrentIndex(orden - 1);
        combo("cb_ensayo")->setCurrentIndex(kT1Row - 1);
        buscar();
    }

private slots:
    void init() { h.start(); }
    void cleanup() { h.stop(); }
};
