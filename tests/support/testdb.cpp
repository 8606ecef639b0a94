#include "testdb.h"

#include <QStringList>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace testdb {

namespace {

const char* const variableNames[] = {"ENSAYOS_TEST_DB_HOST", "ENSAYOS_TEST_DB_PORT", "ENSAYOS_TEST_DB_SOCKET",
                                     "ENSAYOS_TEST_DB_USER", "ENSAYOS_TEST_DB_PASSWORD"};

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// mariadb-install-db gives the operating-system user who made the data folder every
// privilege over the socket (unix_socket authentication); db-start runs as that user.
std::string administrator()
{
    const passwd* entry = getpwuid(geteuid());
    return entry ? entry->pw_name : "root";
}

QString adminExecIn(const char* database, const QString& sql)
{
    const ServerSettings settings = serverSettings();
    std::unique_ptr<MYSQL, MysqlCloser> handle(mysql_init(nullptr));
    if (!handle)
        return QStringLiteral("mysql_init failed");
    if (!mysql_real_connect(handle.get(), "localhost", administrator().c_str(), nullptr, database, 0,
                            settings.socket.c_str(), CLIENT_MULTI_STATEMENTS)
        || mysql_set_character_set(handle.get(), "utf8mb4") != 0)
        return QString::fromUtf8(mysql_error(handle.get()));

    const QByteArray text = sql.toUtf8();
    int status = mysql_real_query(handle.get(), text.constData(), static_cast<unsigned long>(text.size()));
    // Every statement's result must be read before the next one reports its error.
    while (status == 0) {
        if (MYSQL_RES* result = mysql_store_result(handle.get()))
            mysql_free_result(result);
        else if (mysql_field_count(handle.get()) != 0)
            break;
        status = mysql_next_result(handle.get());
        if (status == -1)
            return {};
    }
    return QString::fromUtf8(mysql_error(handle.get()));
}

}  // namespace

ServerSettings serverSettings()
{
    ServerSettings settings;
    settings.host = variable("ENSAYOS_TEST_DB_HOST");
    settings.port = static_cast<unsigned>(std::strtoul(variable("ENSAYOS_TEST_DB_PORT").c_str(), nullptr, 10));
    settings.socket = variable("ENSAYOS_TEST_DB_SOCKET");
    settings.user = variable("ENSAYOS_TEST_DB_USER");
    settings.password = variable("ENSAYOS_TEST_DB_PASSWORD");
    return settings;
}

QString missingSettings()
{
    QStringList missing;
    for (const char* name : variableNames)
        if (variable(name).empty())
            missing << QString::fromLatin1(name);
    return missing.join(QStringLiteral(", "));
}

DbSession connectAsProgram()
{
    const ServerSettings settings = serverSettings();
    return DbSession::New(settings.host, settings.user, settings.password, settings.port);
}

QString adminExec(const QString& sql)
{
    return adminExecIn(nullptr, sql);
}

QString loadFixture(const QString& sql)
{
    return adminExecIn("tarvo", sql);
}

}  // namespace testdb

char* toString(const FieldValue& value)
{
    QByteArray text;
    switch (value.kind()) {
    case FieldValue::Kind::None:
        text = "none";
        break;
    case FieldValue::Kind::Text:
        text = "text \"";
        for (unsigned char c : value.asText())
            text += c < 0x20 ? "\\x" + QByteArray::number(c, 16).rightJustified(2, '0') : QByteArray(1, char(c));
        text += '"';
        break;
    case FieldValue::Kind::Number:
        text = "number " + QByteArray::number(value.asNumber(), 'g', 17);
        break;
    case FieldValue::Kind::Date: {
        const Date d = value.asDate();
        text = d.isEmpty() ? QByteArray("empty date")
                           : "date " + QByteArray::number(d.year) + '-' + QByteArray::number(d.month) + '-'
                                 + QByteArray::number(d.day);
        break;
    }
    case FieldValue::Kind::Logical:
        text = value.asLogical() ? "true" : "false";
        break;
    }
    return qstrdup(text.constData());
}
