#pragma once

// The tests' Kerberos realm and its GSSAPI server, which tests/support/kerberos-realm
// started in the folder $ENSAYOS_TEST_KERBEROS (the ctest fixture `kerberos`), as its env
// file describes them.

#include "tests/support/testdb.h"

#include <QProcessEnvironment>
#include <QString>

#include <map>

struct KerberosRealm {
    std::map<QString, QString> env;

    // Empty when the folder holds no realm.
    static KerberosRealm read();
    // Why the realm cannot be used; empty when it can.
    QString missing() const;

    // The realm's server: its administrator, and no password account of the program's.
    testdb::ServerSettings server() const;
    // The credential cache of a user of the realm (ana, beto, carla), ana's whose ticket
    // has expired, and one that never exists: no ticket.
    QString cache(const QString& user) const;
    QString expiredCache() const;
    QString noTicket() const;

    // The realm's KRB5_* variables with `cache` as the credential cache, over this
    // process's environment: what a program needs to log on in the realm and nowhere else.
    QProcessEnvironment environment(const QString& cache) const;
    // The same for this process itself, whose GSSAPI reads them at each logon.
    void enter(const QString& cache) const;
    // This process's testdb helpers (adminExec, TableLock, ...) reach the realm's server.
    void serveTestHelpers() const;
};

// The server's GSSAPI plugin unloaded while the object lives: its accounts stay, and a
// logon to one is refused for the plugin's want. Loaded again after, with the keytab and
// principal of the server's start.
class GssapiPluginUnloaded {
public:
    explicit GssapiPluginUnloaded(const testdb::ServerSettings& server);
    ~GssapiPluginUnloaded();
    GssapiPluginUnloaded(const GssapiPluginUnloaded&) = delete;
    GssapiPluginUnloaded& operator=(const GssapiPluginUnloaded&) = delete;

    // The server's answer to the unloading; empty when it worked.
    const QString& error() const { return error_; }

private:
    testdb::ServerSettings server_;
    QString error_;
};

#define KERBEROS_REQUIRE_REALM(realm) QVERIFY2((realm).missing().isEmpty(), qPrintable((realm).missing()))
