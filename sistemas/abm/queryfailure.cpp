#include "sistemas/abm/queryfailure.h"

#include "data/dbsession.h"
#include "ui/messagebox.h"

void reportFailedQuery(const char* whatWasRead, const SessionFailure& failure)
{
    const QString answer = QString::fromUtf8(failure.text);
    if (failure.connectionLost)
        msgStop(QStringLiteral("Se perdi\u00f3 la conexi\u00f3n con el servidor (%1). La pr\u00f3xima b\u00fasqueda "
                               "volver\u00e1 a conectarse.")
                    .arg(answer));
    else
        msgStop(QString::fromUtf8(whatWasRead) + QStringLiteral(" El servidor respondi\u00f3: ") + answer);
}
