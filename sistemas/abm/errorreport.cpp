#include "sistemas/abm/errorreport.h"

#include "common/processend.h"
#include "common/safefile.h"
#include "common/texthelpers.h"
#include "common/username.h"
#include "core/messages.h"
#include "ui/messagebox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <sstream>

namespace {

// Marks where the next entry goes. Changing it makes existing logs look foreign, so they would be
// put whole below a new page heading.
const char kEntriesMarker[] = "<!-- entradas -->";
const char kLogName[] = "ErrorLog.htm";

std::string htmlEscaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Going byte by byte keeps UTF-8 text whole, since no byte of a multibyte character equals one
    // of these ASCII characters.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string programPath()
{
    // An error can come before the application object exists, and Qt needs that object to tell the
    // path; the row is then empty.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath().toStdString() : std::string();
}

std::string entryHtml(const std::string& description, const std::string& callChain)
{
    // The clock is read once, so the date and the time agree even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    std::ostringstream e;
    e << "<div class=\"entrada\">\n<table>\n";
    auto row = [&](const char* label, const std::string& value) {
        e << "<tr><th>" << label << "</th><td>" << htmlEscaped(value) << "</td></tr>\n";
    };
    row("Aplicaci\u00f3n:", programPath());
    row("Fecha:", DateToText({d.year(), d.month(), d.day()}));
    row("Hora:", now.time().toString("HH:mm:ss").toStdString());
    row("Equipo:", QSysInfo::machineHostName().toStdString());
    row("Usuario:", currentUserName());
    row("Error:", description);
    e << "</table>\n<p>Llamadas:</p>\n<pre>" << htmlEscaped(callChain) << "</pre>\n</div>\n<hr>\n";
    return e.str();
}

}  // namespace

Outcome<void, std::string> appendErrorLog(const std::string& logPath, const std::string& description,
                                          const std::string& callChain)
{
    const std::string old = readRegularFile(logPath).value_or(std::string());
    std::string content;
    const std::string entry = entryHtml(description, callChain);
    if (const auto at = old.find(kEntriesMarker); at != std::string::npos) {
        const auto after = at + sizeof kEntriesMarker - 1 + 1;  // the marker's line break
        content = old.substr(0, after) + entry + old.substr(std::min(after, old.size()));
    } else {
        // A new log, or one written by something else: its text follows our newest entry.
        content = "<!DOCTYPE html>\n<html lang=\"es\">\n<head><meta charset=\"utf-8\">"
                  "<title>Registro de errores</title></head>\n<body>\n<h1>Registro de errores</h1>\n";
        content += kEntriesMarker;
        content += '\n' + entry + old;
        if (old.empty())
            content += "</body>\n</html>\n";
    }
    return replaceFile(logPath, content);
}

std::string logErrorEntry(const std::string& description, const std::string& callChain)
{
    if (appendErrorLog(kLogName, description, callChain))
        return kLogName;
    // The installed program starts in its own folder, which a standard user may not write.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const std::string path = QDir::toNativeSeparators(folder + QStringLiteral("/") + kLogName).toStdString();
    return appendErrorLog(path, description, callChain) ? path : std::string();
}

void reportUnexpectedError(const std::string& description, const std::string& callChain)
{
    // The report goes on when the log cannot be written: the box still tells the user.
    const std::string logged = logErrorEntry(description, callChain);
    std::string text = description + "\n\n" + callChain;
    if (logged.empty())
        text += "\n\n" + errorNotLoggedText(kLogName);
    else if (logged != kLogName)
        text += "\n\n" + errorLoggedElsewhereText(logged);
    showMessageBox(MessageIcon::Stop, QStringLiteral("Error de Programa"), QString::fromStdString(text));
    endProcess();
}
