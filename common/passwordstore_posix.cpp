#include "common/passwordstore.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("ensayos");

// Runs a keyring job to its end: the jobs answer through the event loop.
KeyringFailure runJob(QKeychain::Job& job, const ServerAccount& account)
{
    job.setAutoDelete(false);
    job.setKey(QString::fromStdString(keyringEntryName(account)));
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec();
    switch (job.error()) {
    case QKeychain::NoError:
        return {};
    case QKeychain::EntryNotFound:
        return {KeyringProblem::NotFound, {}};
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return {KeyringProblem::Refused, job.errorString().toStdString()};
    default:
        return {KeyringProblem::NoKeyring, job.errorString().toStdString()};
    }
}

// The job keeps the password in a QByteArray of its own, which goes unwiped with the
// job; ours shares its buffer (Qt's implicit sharing), so wiping ours in place wipes the
// job's too.
void wipeShared(const QByteArray& password)
{
    wipe(const_cast<char*>(password.constData()), static_cast<std::size_t>(password.size()));
}

// Whether the collection that qtkeychain's entries go to is locked. A lookup in a locked
// collection asks the desktop to unlock it; when that prompt is dismissed or cannot be
// shown, the lookup finds nothing and qtkeychain says there is no such entry, and a
// write is refused like one without access.
bool defaultCollectionLocked()
{
    const QString service = QStringLiteral("org.freedesktop.secrets");
    QDBusInterface secrets(service, QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"), QDBusConnection::sessionBus());
    const QDBusReply<QDBusObjectPath> alias = secrets.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
    if (!alias.isValid() || alias.value().path() == QLatin1String("/"))
        return false;
    QDBusInterface collection(service, alias.value().path(), QStringLiteral("org.freedesktop.Secret.Collection"),
                              QDBusConnection::sessionBus());
    return collection.property("Locked").toBool();
}

// A failure told apart from a locked keyring's.
KeyringFailure lockedOr(const KeyringFailure& failure)
{
    if ((failure.problem == KeyringProblem::NotFound || failure.problem == KeyringProblem::Refused) &&
        defaultCollectionLocked())
        return {KeyringProblem::Locked, failure.detail};
    return failure;
}

}  // namespace

std::string keyringName() { return "el llavero del sistema (Secret Service)"; }

Outcome<Secret, KeyringFailure> readKeyringPassword(const ServerAccount& account)
{
    QKeychain::ReadPasswordJob job(kService);
    const KeyringFailure failure = runJob(job, account);
    if (job.error() != QKeychain::NoError)
        return Outcome<Secret, KeyringFailure>::failure(lockedOr(failure));
    const QByteArray password = job.binaryData();
    Secret secret(std::string_view(password.constData(), static_cast<std::size_t>(password.size())));
    wipeShared(password);
    return secret;
}

Outcome<void, KeyringFailure> storeKeyringPassword(const ServerAccount& account, const Secret& password)
{
    QKeychain::WritePasswordJob job(kService);
    const QByteArray bytes(password.view().data(), static_cast<qsizetype>(password.view().size()));
    job.setBinaryData(bytes);
    const KeyringFailure failure = runJob(job, account);
    wipeShared(bytes);
    if (job.error() != QKeychain::NoError)
        return Outcome<void, KeyringFailure>::failure(lockedOr(failure));
    return {};
}

Outcome<void, KeyringFailure> forgetKeyringPassword(const ServerAccount& account)
{
    QKeychain::DeletePasswordJob job(kService);
    const KeyringFailure failure = runJob(job, account);
    if (job.error() != QKeychain::NoError)
        return Outcome<void, KeyringFailure>::failure(lockedOr(failure));
    return {};
}
