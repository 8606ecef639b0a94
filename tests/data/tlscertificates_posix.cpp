#include "tests/data/tlscertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

bool openssl(const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// An authority of its own, and a server certificate it signs for `name`.
bool makeAuthority(const QString& folder, const QString& name)
{
    return openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + name, "-keyout",
                    name + "-key.pem", "-out", name + ".pem"},
                   folder);
}

bool makeServerCertificate(const QString& folder, const QString& authority, const QString& name, const QString& altName)
{
    QFile extension(folder + "/" + name + ".ext");
    if (!extension.open(QIODevice::WriteOnly))
        return false;
    extension.write(("subjectAltName=" + altName + "\n").toUtf8());
    extension.close();
    return openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name, "-keyout", name + "-key.pem",
                    "-out", name + ".csr"},
                   folder) &&
           openssl({"x509", "-req", "-in", name + ".csr", "-CA", authority + ".pem", "-CAkey", authority + "-key.pem",
                    "-CAcreateserial", "-days", "2", "-extfile", name + ".ext", "-out", name + ".pem"},
                   folder);
}

}  // namespace

void makeTestCertificates(const QString& scratch, QString& serverFolder)
{
    serverFolder = qEnvironmentVariable("ENSAYOS_TEST_DB_TLS_DIR");
    QVERIFY2(QDir(serverFolder).exists(), "ENSAYOS_TEST_DB_TLS_DIR names no folder");
    for (const char* part : {"cert", "key"})
        QVERIFY(QFile::copy(serverFolder + "/server-" + part + ".pem",
                            QDir(scratch).filePath(QString("original-") + part + ".pem")));
    QVERIFY(makeAuthority(scratch, "laboratorio-ca"));
    QVERIFY(makeAuthority(scratch, "otra-ca"));
    QVERIFY(makeServerCertificate(scratch, "laboratorio-ca", "servidor", "IP:127.0.0.1"));
    QVERIFY(makeServerCertificate(scratch, "laboratorio-ca", "otro-nombre", "DNS:otro.laboratorio"));
    QVERIFY(makeServerCertificate(scratch, "laboratorio-ca", "primero-de-la-lista", "IP:127.0.0.2"));
}
