#include "ensayosapplication.h"

#include "callchain.h"
#include "errorreport.h"
#include "programerror.h"

EnsayosApplication::EnsayosApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool EnsayosApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentException();
    }
}

void reportCurrentException()
{
    try {
        throw;
    } catch (const ProgramError& e) {
        // The description names its subsystem, as "Grid.AddItem: ..." does by itself.
        const std::string what = e.what();
        reportUnexpectedError(what.rfind(e.subsystem(), 0) == 0 ? what : e.subsystem() + ": " + what, e.callChain());
    } catch (const std::exception& e) {
        reportUnexpectedError(e.what(), currentCallChain());
    } catch (...) {
        reportUnexpectedError("Error desconocido", currentCallChain());
    }
}
