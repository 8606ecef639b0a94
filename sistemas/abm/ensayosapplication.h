#pragma once

#include <QApplication>

// Sends every exception that escapes an event handler to the unexpected-error report.
class EnsayosApplication : public QApplication {
    Q_OBJECT
public:
    EnsayosApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs `body`, and ends the program through the unexpected-error report if it throws.
template <typename Body>
void runReportingErrors(Body&& body);

[[noreturn]] void reportCurrentException();

template <typename Body>
void runReportingErrors(Body&& body)
{
    try {
        body();
    } catch (...) {
        reportCurrentException();
    }
}
