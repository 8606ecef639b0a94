#include "common/serveraddress.h"

#include <QTest>

// What the client library takes as a server address: one host, or a list of them.
class TestServerAddress : public QObject {
    Q_OBJECT
private slots:
    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("problem");  // a part of the reason; empty when the address is good
        QTest::newRow("a host name") << "db.laboratorio.local"
                                     << "";
        QTest::newRow("an IPv4 address") << "192.168.1.10"
                                         << "";
        QTest::newRow("a bare IPv6 address, as ever") << "fe80::1%eth0"
                                                      << "";
        QTest::newRow("a list, ServerPort for those without a port") << "nodo_1.lab:3307,nodo-2,10.0.0.3:3306"
                                                                     << "";
        QTest::newRow("IPv6 addresses in a list") << "[::1]:3307,[fe80::1%eth0],db3"
                                                  << "";
        QTest::newRow("a numbered zone, as Windows gives it") << "fe80::1%12"
                                                              << "";
        QTest::newRow("a VLAN interface's zone in a list") << "[fe80::1%eth0.100]:3307,db2"
                                                           << "";
        QTest::newRow("a zone that is no interface's name") << "fe80::1%a;b=c"
                                                            << "la zona de la direcci\u00f3n IPv6";
        QTest::newRow("an empty zone") << "fe80::1%"
                                       << "la zona de la direcci\u00f3n IPv6";
        QTest::newRow("a zone with a blank") << "fe80::1%eth 0"
                                             << "la zona de la direcci\u00f3n IPv6";
        QTest::newRow("a zone that is no interface's name, in a list") << "db1,[fe80::1%a;b=c]:3306"
                                                                       << "en la entrada 2 de la lista, la zona";
        QTest::newRow("nothing") << ""
                                 << "debe ser el nombre o la direcci\u00f3n del servidor";
        QTest::newRow("one server with a port") << "db.local:3307"
                                                << "el puerto va en ServerPort";
        QTest::newRow("one IPv6 address in brackets") << "[::1]"
                                                      << "sin puerto ni corchetes";
        QTest::newRow("options in the clear of a connection string") << "host=db;ssl_verify_server_cert=0"
                                                                     << "debe ser el nombre o la direcci\u00f3n";
        QTest::newRow("a blank in a name") << "servidor uno"
                                           << "debe ser el nombre o la direcci\u00f3n";
        QTest::newRow("an empty entry") << "db1,,db2"
                                        << "la entrada 2 de la lista est\u00e1 vac\u00eda";
        QTest::newRow("a comma at the end") << "db1,"
                                            << "la entrada 2 de la lista est\u00e1 vac\u00eda";
        QTest::newRow("a blank after a comma") << "db1, db2"
                                               << "la entrada 2 de la lista no es el nombre";
        QTest::newRow("an IPv6 address without brackets in a list") << "::1,db2"
                                                                    << "la entrada 1 de la lista es una direcci\u00f3n "
                                                                       "IPv6: en una lista va entre corchetes";
        QTest::newRow("an unclosed bracket") << "[::1,db2"
                                             << "la entrada 1 de la lista no es una direcci\u00f3n IPv6 entre";
        QTest::newRow("a name in brackets") << "db1,[db2]:3307"
                                            << "la entrada 2 de la lista no es una direcci\u00f3n IPv6 entre";
        QTest::newRow("something after the bracket") << "[::1]3307,db2"
                                                     << "la entrada 1 de la lista no es una direcci\u00f3n IPv6";
        QTest::newRow("port zero") << "db1:0,db2"
                                   << "el puerto de la entrada 1 de la lista debe ser un n\u00famero entre 1 y 65535";
        QTest::newRow("port out of range") << "db1,[::1]:65536"
                                           << "el puerto de la entrada 2";
        QTest::newRow("port not a number") << "db1:33o6,db2"
                                           << "el puerto de la entrada 1";
        QTest::newRow("an empty port") << "db1:,db2"
                                       << "el puerto de la entrada 1";
    }
    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, problem);
        const Outcome<void, std::string> checked = checkServerAddress(address.toStdString());
        if (problem.isEmpty()) {
            QVERIFY2(checked.ok(), checked.error().c_str());
            return;
        }
        QVERIFY(!checked);
        const QString reason = QString::fromStdString(checked.error());
        QVERIFY2(reason.contains(problem), qPrintable(reason));
        // The reason goes into a message that never repeats the file's values.
        for (const QString& part : address.split(','))
            QVERIFY2(part.size() < 4 || !reason.contains(part), qPrintable(reason));
    }
};

QTEST_GUILESS_MAIN(TestServerAddress)
#include "test_serveraddress.moc"
