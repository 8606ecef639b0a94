#include "core/search/sqltexts.h"

#include <QTest>

class TestSqlTexts : public QObject {
    Q_OBJECT
private slots:
    void statementsAreSentAsWritten()
    {
        // The assay code keeps its two trailing blanks inside the quotes, and the statement itself
        // ends in a blank.
        QCOMPARE(configurationQuery("T1  "),
                 std::string("SELECT desc_medicion_1, desc_medicion_2, desc_medicion_3, desc_medicion_4, "
                             "desc_medicion_5, desc_medicion_6, desc_medicion_7, desc_medicion_8, desc_medicion_9 "
                             "FROM ensayos_configuracion WHERE codi_ensayo='T1  ' "));
        // The order list is pasted at the end as given, without table prefixes; both dates are
        // inclusive bounds.
        QCOMPARE(resultQuery("T1  ", "20190501", "20190606", "codi_prod, codi_form"),
                 std::string("SELECT n_ingreso, fecha, hora, usuario, i.codi_prod, i.codi_form, p.desc_prod, "
                             "medicion_1, medicion_2, medicion_3, medicion_4, medicion_5, medicion_6, medicion_7, "
                             "medicion_8, medicion_9 FROM ensayos_ingresos i INNER JOIN prodvtas p ON "
                             "i.codi_prod=p.codi_prod AND i.codi_form=p.codi_form WHERE codi_ensayo='T1  ' and "
                             "fecha>='20190501' and fecha<='20190606' ORDER BY codi_prod, codi_form "));
        QCOMPARE(std::string(kCatalogueQuery),
                 std::string("select desc_ensayo, codi_ensayo from ensayos_configuracion order by desc_ensayo"));
    }
};

// No application object is made, since the checks only compare strings.
QTEST_APPLESS_MAIN(TestSqlTexts)
#include "test_sqltexts.moc"
