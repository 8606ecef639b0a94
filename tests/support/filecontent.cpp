#include "tests/support/filecontent.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::map<QString, QString> exportsOf(const QString& path)
{
    std::map<QString, QString> variables;
    static const QRegularExpression line(QStringLiteral("^export (\\w+)='?([^']*)'?$"));
    for (const QByteArray& text : readFile(path).split('\n'))
        if (const QRegularExpressionMatch m = line.match(QString::fromUtf8(text)); m.hasMatch())
            variables[m.captured(1)] = m.captured(2);
    return variables;
}
