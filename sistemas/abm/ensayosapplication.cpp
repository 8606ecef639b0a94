#include "sistemas/abm/ensayosapplication.h"

#include "common/programerror.h"
#include "sistemas/abm/errorreport.h"

namespace {

const char kUnknownCallChain[] = "No se conoce la cadena de llamadas de este error.\n";

}  // namespace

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
        // Only the program's own errors carry the chain of calls from where they were
        // thrown; the chain from here would only lead to this handler.
        reportUnexpectedError(e.what(), kUnknownCallChain);
    } catch (...) {
        reportUnexpectedError("Error desconocido", kUnknownCallChain);
    }
}
