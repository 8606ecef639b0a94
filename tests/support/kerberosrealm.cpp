#include "tests/support/kerberosrealm.h"

#include "tests/support/filecontent.h"

namespace {

const char* const kKerberosVariables[] = {"KRB5_CONFIG", "KRB5_KDC_PROFILE", "KRB5_KTNAME", "KRB5_CLIENT_KTNAME",
                                          "KRB5RCACHEDIR"};

}  // namespace

KerberosRealm KerberosRealm::read() { return {exportsOf(qEnvironmentVariable("ENSAYOS_TEST_KERBEROS") + "/env")}; }

QString KerberosRealm::missing() const
{
    if (env.empty())
        return QStringLiteral("no Kerberos realm in $ENSAYOS_TEST_KERBEROS (%1); the ctest fixture kerberos makes it")
            .arg(qEnvironmentVariable("ENSAYOS_TEST_KERBEROS"));
    for (const char* name : {"ENSAYOS_TEST_DB_PORT", "ENSAYOS_TEST_DB_ADMIN_USER", "ENSAYOS_TEST_KRB5_CCACHE_ANA",
                             "ENSAYOS_TEST_KRB5_EXPIRED_CCACHE", "KRB5_CONFIG"})
        if (!env.count(QString::fromLatin1(name)))
            return QStringLiteral("the realm's env file lacks %1").arg(QString::fromLatin1(name));
    return {};
}

testdb::ServerSettings KerberosRealm::server() const
{
    testdb::ServerSettings s;
    s.host = env.at("ENSAYOS_TEST_DB_HOST").toStdString();
    s.port = env.at("ENSAYOS_TEST_DB_PORT").toUInt();
    s.user = env.at("ENSAYOS_TEST_DB_USER").toStdString();
    s.password = env.at("ENSAYOS_TEST_DB_PASSWORD").toStdString();
    s.adminUser = env.at("ENSAYOS_TEST_DB_ADMIN_USER").toStdString();
    s.adminPassword = env.at("ENSAYOS_TEST_DB_ADMIN_PASSWORD").toStdString();
    return s;
}

QString KerberosRealm::cache(const QString& user) const { return env.at("ENSAYOS_TEST_KRB5_CCACHE_" + user.toUpper()); }

QString KerberosRealm::expiredCache() const { return env.at("ENSAYOS_TEST_KRB5_EXPIRED_CCACHE"); }

QString KerberosRealm::noTicket() const { return env.at("KRB5CCNAME"); }

QProcessEnvironment KerberosRealm::environment(const QString& cache) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : kKerberosVariables)
        environment.insert(QString::fromLatin1(name), env.at(QString::fromLatin1(name)));
    environment.insert(QStringLiteral("KRB5CCNAME"), cache);
    return environment;
}

void KerberosRealm::enter(const QString& cache) const
{
    for (const char* name : kKerberosVariables)
        qputenv(name, env.at(QString::fromLatin1(name)).toUtf8());
    qputenv("KRB5CCNAME", cache.toUtf8());
}

void KerberosRealm::serveTestHelpers() const
{
    for (const char* name :
         {"ENSAYOS_TEST_DB_HOST", "ENSAYOS_TEST_DB_PORT", "ENSAYOS_TEST_DB_USER", "ENSAYOS_TEST_DB_PASSWORD",
          "ENSAYOS_TEST_DB_ADMIN_USER", "ENSAYOS_TEST_DB_ADMIN_PASSWORD"})
        qputenv(name, env.at(QString::fromLatin1(name)).toUtf8());
}

GssapiPluginUnloaded::GssapiPluginUnloaded(const testdb::ServerSettings& server)
    : server_(server),
      error_(testdb::loadFixtureOn(server_, QStringLiteral("UNINSTALL SONAME 'auth_gssapi'")))
{}

GssapiPluginUnloaded::~GssapiPluginUnloaded()
{
    if (error_.isEmpty())
        testdb::loadFixtureOn(server_, QStringLiteral("INSTALL SONAME 'auth_gssapi'"));
}
