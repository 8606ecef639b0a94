#include "common/passwordstore.h"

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

}  // namespace

std::string keyringName() { return "el llavero del sistema (Secret Service)"; }

Outcome<std::string, KeyringFailure> readKeyringPassword(const ServerAccount& account)
{
    QKeychain::ReadPasswordJob job(kService);
    const KeyringFailure failure = runJob(job, account);
    if (job.error() != QKeychain::NoError)
        return Outcome<std::string, KeyringFailure>::failure(failure);
    return job.binaryData().toStdString();
}

Outcome<void, KeyringFailure> storeKeyringPassword(const ServerAccount& account, const std::string& password)
{
    QKeychain::WritePasswordJob job(kService);
    job.setBinaryData(QByteArray::fromStdString(password));
    const KeyringFailure failure = runJob(job, account);
    if (job.error() != QKeychain::NoError)
        return Outcome<void, KeyringFailure>::failure(failure);
    return {};
}

Outcome<void, KeyringFailure> forgetKeyringPassword(const ServerAccount& account)
{
    QKeychain::DeletePasswordJob job(kService);
    const KeyringFailure failure = runJob(job, account);
    if (job.error() != QKeychain::NoError)
        return Outcome<void, KeyringFailure>::failure(failure);
    return {};
}
