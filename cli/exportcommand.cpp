#include "cli/exportcommand.h"

#include "cli/commandline.h"
#include "cli/console.h"
#include "cli/passwordinput.h"
#include "common/startupsettings.h"
#include "common/texthelpers.h"
#include "core/messages.h"
#include "core/opening.h"
#include "core/search/assaysearch.h"
#include "core/sheet/exportsheet.h"
#include "core/sheet/xlsxtarget.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <iostream>

namespace {

void say(const std::string& text) { std::cerr << text << '\n'; }

// A line of progress on a terminal, written over by the next; nothing elsewhere, where a
// log would only fill with it.
class ProgressLine {
public:
    ProgressLine() : shown_(errorsGoToATerminal()) {}
    ~ProgressLine() { end(); }

    void show(const std::string& text)
    {
        if (!shown_)
            return;
        std::cerr << '\r' << text << "\x1b[K" << std::flush;
        open_ = true;
    }
    // Before a message of its own line.
    void end()
    {
        if (open_)
            std::cerr << '\n';
        open_ = false;
    }

private:
    bool shown_;
    bool open_ = false;
};

// The session with the database selected and the catalogue read, as start-up opens them;
// or what start-up says, and the status that tells it.
Outcome<std::vector<CatalogEntry>, ExportStatus> open(DbSession& session, const StartupSettings& settings,
                                                      ProgressLine& progress, Cancellation* cancellation)
{
    using Opened = Outcome<std::vector<CatalogEntry>, ExportStatus>;
    progress.show(connectingText());
    Outcome<std::vector<CatalogEntry>, OpeningFailure> opened = openSession(session, settings, cancellation);
    progress.end();
    if (cancellation && cancellation->cancelled())
        return Opened::failure(ExportStatus::Interrupted);
    if (!opened) {
        for (const std::string& text : openingFailureTexts(opened.error()))
            say(text);
        if (opened.error().session.kind == SessionFailure::Kind::SignOn)
            return Opened::failure(ExportStatus::SignOn);
        return Opened::failure(opened.error().step == OpeningFailure::Step::Catalogue ? ExportStatus::BrokenReply
                                                                                      : ExportStatus::NoServer);
    }
    return std::move(*opened);
}

// The search's findings kept whole for the sheet, the count of rows told as it grows.
class ShownEntries : public FoundEntries {
public:
    explicit ShownEntries(ProgressLine& progress) : progress_(progress) {}
    void read(long long count) override { progress_.show(readingText(count)); }

private:
    ProgressLine& progress_;
};

ExportStatus statusOf(const SearchFailure& failure)
{
    if (failure.step == SearchFailure::Step::AccessCode)
        return ExportStatus::WrongCode;
    // A link lost during the search, whose new logon the server refused.
    return failure.session.kind == SessionFailure::Kind::SignOn ? ExportStatus::SignOn : ExportStatus::BrokenReply;
}

// The days the search covers, once the options are found to ask for a search that can be:
// a first day not after the last, a workbook that is no folder.
Outcome<DateRange, ExportStatus> daysAsked(const ExportRequest& asked)
{
    const Outcome<DateRange, std::string> range = exportRange(asked, QDate::currentDate());
    if (!range) {
        say(range.error());
        return Outcome<DateRange, ExportStatus>::failure(ExportStatus::Usage);
    }
    const QFileInfo file(QString::fromStdString(asked.file));
    if (QDir::fromNativeSeparators(file.filePath()).endsWith(QLatin1Char('/')) || file.isDir()) {
        say(workbookIsFolderText(asked.file));
        return Outcome<DateRange, ExportStatus>::failure(ExportStatus::Usage);
    }
    return *range;
}

// A scheduled job's folder is the job's to make: a mistyped one is told, not made.
XlsxOpener workbookOpener(const ExportRequest& asked)
{
    const QFileInfo file(QString::fromStdString(asked.file));
    return XlsxOpener({file.absolutePath(), file.fileName(), false}, nullptr);
}

// The entries of the assay asked for, found into `found` as the window's search finds
// them; Done, or the status that tells why not.
ExportStatus findEntries(const ExportRequest& asked, const StartupSettings& settings, SearchRequest& request,
                         Cancellation& cancellation, const InterruptWatch& interrupts, ProgressLine& progress,
                         FoundEntries& found)
{
    DbSession session;
    Outcome<std::vector<CatalogEntry>, ExportStatus> catalogue = open(session, settings, progress, &cancellation);
    if (!catalogue) {
        if (catalogue.error() == ExportStatus::Interrupted)
            say(interruptedText(asked.file));
        return catalogue.error();
    }
    for (const CatalogEntry& entry : *catalogue)
        if (TrimBlanks(entry.code.textOrEmpty()) == asked.assay)
            request.assayCode = std::string(entry.code.textOrEmpty());
    if (!request.assayCode) {
        say(unknownAssayText(asked.assay));
        return ExportStatus::Usage;
    }
    const Outcome<void, SearchFailure> searched =
        searchEntries(session, settings.AccessCodeHash, request, cancellation, found);
    progress.end();
    if (interrupts.interrupted()) {
        say(interruptedText(asked.file));
        return ExportStatus::Interrupted;
    }
    if (!searched) {
        say(searchFailureText(searched.error()));
        return statusOf(searched.error());
    }
    session.close();
    return ExportStatus::Done;
}

// The sheet of what was found, written and put in the workbook's place as "Planilla"
// writes it.
ExportStatus writeWorkbook(const ExportRequest& asked, XlsxOpener& opener, const FoundEntries& found,
                           Cancellation& cancellation, const InterruptWatch& interrupts, ProgressLine& progress)
{
    Outcome<std::unique_ptr<SheetTarget>, SheetFailure> target = opener.open();
    if (!target) {
        say(sheetFailureText(target.error()));
        return ExportStatus::NotWritable;
    }
    const ExportSheet sheet = foundSheet(found);
    const int rows = std::min(sheet.rowCount, kMostDataRows);
    Outcome<void, SheetFailure> written = writeSheet(sheet, *target, cancellation, kMostDataRows,
                                                     [&](int done) { progress.show(writingText(done, rows)); });
    // A workbook in its place was written, whatever comes after the move.
    bool placed = false;
    if (written && !cancellation.cancelled()) {
        written = (*target)->show();
        placed = written.ok();
    }
    progress.end();
    // Whatever did not make it into place goes with the target.
    target->reset();
    if (!placed && interrupts.interrupted()) {
        say(interruptedText(asked.file));
        return ExportStatus::Interrupted;
    }
    if (!written) {
        say(sheetFailureText(written.error()));
        return ExportStatus::NotWritable;
    }
    if (rows < sheet.rowCount)
        say(rowLimitMessage(kMostDataRows, rows, sheet.rowCount - rows));
    return ExportStatus::Done;
}

}  // namespace

ExportStatus exportWorkbook(const CommandLine& line, InterruptWatch& interrupts)
{
    const ExportRequest& asked = line.exportRequest;
    const Outcome<DateRange, ExportStatus> days = daysAsked(asked);
    if (!days)
        return days.error();
    XlsxOpener opener = workbookOpener(asked);
    const Outcome<StartupSettings, SettingsFailure> settings = loadSettings(line.configFile);
    if (!settings) {
        say(settingsFailureText(settings.error()));
        return ExportStatus::Failed;
    }
    Outcome<Secret, std::string> code = readSecretLine(SecretLine::AccessCode);
    if (!code) {
        say(code.error());
        return ExportStatus::WrongCode;
    }
    // From here on an interruption is the work's to end: it removes what it made.
    Cancellation cancellation;
    interrupts.cancelInstead(cancellation);
    // What keeps the workbook from its place is found before the search, not after it.
    if (const Outcome<std::unique_ptr<SheetTarget>, SheetFailure> trial = opener.open(); !trial) {
        say(sheetFailureText(trial.error()));
        return ExportStatus::NotWritable;
    }
    SearchRequest request{{}, std::move(*code), days->first, days->last, sortOptions().at(asked.order).orderBy};
    ProgressLine progress;
    ShownEntries found(progress);
    if (const ExportStatus searched = findEntries(asked, *settings, request, cancellation, interrupts, progress, found);
        searched != ExportStatus::Done)
        return searched;
    return writeWorkbook(asked, opener, found, cancellation, interrupts, progress);
}

ExportStatus listAssays(const CommandLine& line)
{
    ProgressLine progress;
    const Outcome<StartupSettings, SettingsFailure> settings = loadSettings(line.configFile);
    if (!settings) {
        say(settingsFailureText(settings.error()));
        return ExportStatus::Failed;
    }
    DbSession session;
    const Outcome<std::vector<CatalogEntry>, ExportStatus> catalogue = open(session, *settings, progress, nullptr);
    if (!catalogue)
        return catalogue.error();
    for (const CatalogEntry& entry : *catalogue)
        std::cout << TrimBlanks(entry.code.textOrEmpty()) << '\t' << TrimBlanks(entry.description.textOrEmpty())
                  << '\n';
    session.close();
    return ExportStatus::Done;
}
