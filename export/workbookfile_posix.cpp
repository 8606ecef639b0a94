#include "export/workbookfile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

Outcome<bool> failed(int error) { return Outcome<bool>::failure(std::strerror(error)); }

}  // namespace

Outcome<bool> moveIntoPlace(const QString& from, const QString& to, bool replace)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (replace)
        return std::rename(source.constData(), target.constData()) == 0 ? Outcome<bool>(true) : failed(errno);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return failed(errno);
    // A file system that cannot rename without replacing: a second link fails just the same
    // when the name is taken.
    if (::link(source.constData(), target.constData()) != 0)
        return errno == EEXIST ? Outcome<bool>(false) : failed(errno);
    ::unlink(source.constData());
    return true;
}
