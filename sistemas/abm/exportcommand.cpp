#include "sistemas/abm/exportcommand.h"

#include "common/startupsettings.h"
#include "common/texthelpers.h"
#include "core/search/assaysearch.h"
#include "core/serverpassword.h"
#include "core/sheet/exportsheet.h"
#include "core/sheet/xlsxtarget.h"
#include "core/table/rowstore.h"
#include "sistemas/abm/commandline.h"
#include "sistemas/abm/console.h"
#include "sistemas/abm/passwordinput.h"
#include "sistemas/abm/startup.h"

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
    // Closes the line on early returns too, so the shell's prompt does not land on top of it.
    ~ProgressLine() { end(); }

    void show(const std::string& text)
    {
        if (!shown_)
            return;
        // The carriage return goes back to the start of the line and the escape sequence erases to
        // its end, so a shorter text leaves no remains of a longer one.
        std::cerr << '\r' << text << "\x1b[K" << std::flush;
        open_ = true;
    }
    // Before a message of its own line.
    void end()
    {
        // Calling this again is harmless: the line break is written only if something was shown
        // since the last one.
        if (open_)
            std::cerr << '\n';
        open_ = false;
    }

private:
    bool shown_;
    bool open_ = false;
};

// The settings and the server's password, as the window finds them; or why not.
Outcome<StartupSettings> settingsOf(const CommandLine& line)
{
    const SettingsFiles files = locateSettingsFiles(line.configFile);
    Outcome<StartupSettings> settings = readStartupSettings(files);
    if (!settings)
        return settings;
    Outcome<Secret> password = startupPassword(*settings, line.configFile, files.user);
    if (!password)
        return Outcome<StartupSettings>::failure(password.error());
    settings->ServerPassword = std::move(*password);
    return settings;
}

// The session with the database selected and the catalogue read, as start-up opens them;
// or what start-up says, and the status that tells it.
Outcome<Catalogue, ExportStatus> open(DbSession& session, const StartupSettings& settings, ProgressLine& progress,
                                      Cancellation* cancellation)
{
    progress.show("Conectando\u2026");
    Opening opening = openSession(session, settings, cancellation);
    progress.end();
    if (cancellation && cancellation->cancelled())
        return Outcome<Catalogue, ExportStatus>::failure(ExportStatus::Interrupted);
    if (opening.reached != Opening::Reached::Database) {
        for (const std::string& text : openingFailureTexts(session, opening.reached))
            say(text);
        return Outcome<Catalogue, ExportStatus>::failure(ExportStatus::NoServer);
    }
    if (opening.catalogue.failure) {
        say(catalogueFailureText(*opening.catalogue.failure));
        return Outcome<Catalogue, ExportStatus>::failure(ExportStatus::BrokenReply);
    }
    return std::move(opening.catalogue);
}

// The search's findings kept whole for the sheet, the count of rows told as it grows.
class KeptFeed : public SearchFeed {
public:
    explicit KeptFeed(ProgressLine& progress) : progress_(progress) {}

    void titles(const MeasurementTitles& titles) override { titles_ = titles; }
    void rows(RowStore&& block) override { rows_.append(std::move(block)); }
    void read(long long count) override
    {
        progress_.show("Leyendo ensayos\u2026 " + groupedCount(count) + " filas");
    }

    const MeasurementTitles& titles() const { return titles_; }
    const RowStore& rows() const { return rows_; }

private:
    ProgressLine& progress_;
    MeasurementTitles titles_;
    RowStore rows_;
};

// The sheet that "Planilla" copies right after the search: every row, the columns in
// their first order, each measurement titled as the search titled it.
ExportSheet sheetOf(const KeptFeed& found)
{
    ExportSheet sheet;
    for (const ColumnDefinition& column : kGridColumns) {
        sheet.columns.push_back(column.column);
        // Numbers the measurement columns from 1: Med1 gives 1 and takes titles()[0], while
        // columns before Med1 give 0 or less and keep their fixed header. A column placed after
        // the measurements in GridColumn would be taken for one of them.
        const int n = static_cast<int>(column.column) - static_cast<int>(GridColumn::Med1) + 1;
        sheet.headers.push_back(n >= 1 ? measurementHeader(found.titles()[static_cast<std::size_t>(n - 1)])
                                       : std::string(column.header));
    }
    // Only a pointer to the rows is kept, so the KeptFeed must outlive the sheet.
    sheet.rows = &found.rows();
    sheet.rowCount = found.rows().rowCount();
    return sheet;
}

ExportStatus statusOf(const SearchFailure& failure)
{
    return failure.step == SearchFailure::Step::AccessCode ? ExportStatus::WrongCode : ExportStatus::BrokenReply;
}

}  // namespace

std::string interruptedText(const ExportRequest& request)
{
    return "Interrumpido: no se escribi\u00f3 " + ::quoted(request.file) + ".";
}

ExportStatus exportWorkbook(const CommandLine& line, InterruptWatch& interrupts)
{
    ProgressLine progress;
    const ExportRequest& asked = line.exportRequest;

    const Outcome<DateRange> range = exportRange(asked, QDate::currentDate());
    if (!range) {
        say(range.error());
        return ExportStatus::Usage;
    }
    const QFileInfo file(QString::fromStdString(asked.file));
    if (QDir::fromNativeSeparators(file.filePath()).endsWith(QLatin1Char('/')) || file.isDir()) {
        say("--export debe nombrar un libro, no una carpeta: " + ::quoted(asked.file) + ". Vea: ensayos --help");
        return ExportStatus::Usage;
    }
    // A scheduled job's folder is the job's to make: a mistyped one is told, not made.
    XlsxOpener opener({file.absolutePath(), file.fileName(), false}, nullptr);

    const Outcome<StartupSettings> settings = settingsOf(line);
    if (!settings) {
        say(settings.error());
        return ExportStatus::Failed;
    }
    SearchRequest request;
    Outcome<Secret> code = readSecretLine(SecretLine::AccessCode);
    if (!code) {
        say(code.error());
        return ExportStatus::WrongCode;
    }
    request.typedCode = std::move(*code);
    // From here on an interruption is the work's to end: it removes what it made.
    Cancellation cancellation;
    interrupts.cancelInstead(cancellation);
    // What keeps the workbook from its place is found before the search, not after it.
    if (const Outcome<std::unique_ptr<SheetTarget>> trial = opener.open(); !trial) {
        say(trial.error());
        return ExportStatus::NotWritable;
    }
    request.desde = range->first;
    request.hasta = range->last;
    request.orderBy = sortOptions().at(asked.order).orderBy;

    DbSession session;
    Outcome<Catalogue, ExportStatus> catalogue = open(session, *settings, progress, &cancellation);
    if (!catalogue) {
        if (catalogue.error() == ExportStatus::Interrupted)
            say(interruptedText(asked));
        return catalogue.error();
    }
    for (const CatalogEntry& entry : catalogue->entries)
        if (TrimBlanks(entry.code.textOrEmpty()) == asked.assay)
            request.assayCode = std::string(entry.code.textOrEmpty());
    if (!request.assayCode) {
        say("No hay ning\u00fan tipo de ensayo de c\u00f3digo " + ::quoted(asked.assay) +
            ". Los muestra: ensayos --list-assays");
        return ExportStatus::Usage;
    }

    KeptFeed found(progress);
    const Outcome<void, SearchFailure> searched =
        searchEntries(session, settings->AccessCodeHash, request, cancellation, found);
    progress.end();
    if (interrupts.interrupted()) {
        say(interruptedText(asked));
        return ExportStatus::Interrupted;
    }
    if (!searched) {
        say(searchFailureText(searched.error()));
        return statusOf(searched.error());
    }
    session.close();

    Outcome<std::unique_ptr<SheetTarget>> target = opener.open();
    if (!target) {
        say(target.error());
        return ExportStatus::NotWritable;
    }
    const ExportSheet sheet = sheetOf(found);
    const int rows = std::min(sheet.rowCount, kMostDataRows);
    Outcome<void> written = copySheet(sheet, **target, cancellation, kMostDataRows, [&](int done) {
        if (done % 1024 == 0 || done == rows)
            progress.show("Escribiendo\u2026 " + groupedCount(done) + " de " + groupedCount(rows) + " filas");
    });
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
        say(interruptedText(asked));
        return ExportStatus::Interrupted;
    }
    if (!written) {
        say(written.error());
        return ExportStatus::NotWritable;
    }
    if (rows < sheet.rowCount)
        say(rowLimitMessage(kMostDataRows, rows, sheet.rowCount - rows));
    return ExportStatus::Done;
}

ExportStatus listAssays(const CommandLine& line)
{
    ProgressLine progress;
    const Outcome<StartupSettings> settings = settingsOf(line);
    if (!settings) {
        say(settings.error());
        return ExportStatus::Failed;
    }
    DbSession session;
    const Outcome<Catalogue, ExportStatus> catalogue = open(session, *settings, progress, nullptr);
    if (!catalogue)
        return catalogue.error();
    for (const CatalogEntry& entry : catalogue->entries)
        std::cout << TrimBlanks(entry.code.textOrEmpty()) << '\t' << TrimBlanks(entry.description.textOrEmpty())
                  << '\n';
    session.close();
    return ExportStatus::Done;
}
