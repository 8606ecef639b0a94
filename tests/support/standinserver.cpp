/*
 * Runs the Python server as a child process, learns its port from the first line it prints, and
 * ends it by closing its input.
 */
#include "tests/support/standinserver.h"

#include <QTest>

void StandinServer::start(const QStringList& arguments)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("python3"), QStringList{QStringLiteral(ENSAYOS_STANDIN_SERVER)} + arguments);
    // A failed QVERIFY2 returns from start alone: the calling test goes on, with port() still 0.
    QVERIFY2(process_.waitForStarted(10000), "python3 does not start");
    QVERIFY2(process_.waitForReadyRead(10000), "the stand-in server says nothing");
    const QByteArray line = process_.readLine().trimmed();
    QVERIFY2(line.startsWith("port="), line.constData());
    // "port=4567" gives 4567, the text after the five characters of the prefix.
    port_ = line.mid(5).toUInt();
}

StandinServer::~StandinServer()
{
    process_.closeWriteChannel();
    // A server that does not end within five seconds of losing its input is killed.
    if (!process_.waitForFinished(5000))
        process_.kill();
}
