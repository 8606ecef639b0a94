#include "ui/messagebox.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

namespace {

MessageBoxHandler& handler()
{
    static MessageBoxHandler h;
    return h;
}

// A box on screen says nothing to a script that drives the program; with
// ENSAYOS_MESSAGE_LOG set, each box also leaves a line "stop|title|text" (or "info|...")
// in that file. Message texts hold no secret: no setting's value is ever in one.
void logMessage(MessageIcon icon, const QString& title, const QString& text)
{
    const QString path = qEnvironmentVariable("ENSAYOS_MESSAGE_LOG");
    if (path.isEmpty())
        return;
    QFile log(path);
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return;
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    log.write(
        (QString::fromLatin1(icon == MessageIcon::Stop ? "stop|" : "info|") + title + '|' + flat + '\n').toUtf8());
}

}  // namespace

void setMessageBoxHandler(MessageBoxHandler h) { handler() = std::move(h); }

void showMessageBox(MessageIcon icon, const QString& title, const QString& text)
{
    if (handler()) {
        handler()(icon, title, text);
        return;
    }
    logMessage(icon, title, text);
    // Given no title, Qt would name the box after the program; a blank one stays blank.
    QMessageBox box(icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::Information,
                    title.isEmpty() ? QStringLiteral(" ") : title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // A box without a title is announced by its text.
    if (title.isEmpty())
        box.setAccessibleName(text);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
