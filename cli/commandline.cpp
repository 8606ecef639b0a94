#include "cli/commandline.h"

#include "common/settingslocation.h"
#include "core/messages.h"
#include "core/search/assaysearch.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <array>
#include <tuple>

namespace {

struct Option {
    Command command;  // Run for an option that is no command of its own
    QCommandLineOption option;
};

// Every option of the program, in the order --help lists them. A description's lines
// are broken where the help text breaks them.
const std::array<Option, 12>& options()
{
    static const std::array<Option, 12> kOptions{{
        {Command::Run, QCommandLineOption(QStringLiteral("config"),
                                          QStringLiteral("Lee la configuraci\u00f3n del usuario de <archivo>, en\n"
                                                         "lugar del archivo de ENSAYOS_CONFIG o del de su\n"
                                                         "carpeta de configuraci\u00f3n."),
                                          QStringLiteral("archivo"))},
        {Command::Export, QCommandLineOption(QStringLiteral("export"),
                                             QStringLiteral("Sin ventana: busca los ensayos de --assay y escribe\n"
                                                            "<libro> (.xlsx) como lo escribe \"Planilla\" tras esa\n"
                                                            "b\u00fasqueda. Lee la clave de acceso de la entrada\n"
                                                            "est\u00e1ndar. Reemplaza el libro solo si termina bien."),
                                             QStringLiteral("libro"))},
        {Command::Run, QCommandLineOption(QStringLiteral("assay"),
                                          QStringLiteral("El c\u00f3digo del tipo de ensayo (--list-assays los\n"
                                                         "muestra)."),
                                          QStringLiteral("c\u00f3digo"))},
        {Command::Run,
         QCommandLineOption(QStringLiteral("from"),
                            QStringLiteral("El primer d\u00eda, como AAAA-MM-DD; sin \u00e9l, el primero\n"
                                           "del mes de hace 30 d\u00edas, como la ventana."),
                            QStringLiteral("fecha"))},
        {Command::Run, QCommandLineOption(QStringLiteral("to"),
                                          QStringLiteral("El \u00faltimo d\u00eda, como AAAA-MM-DD; sin \u00e9l, hoy."),
                                          QStringLiteral("fecha"))},
        {Command::Run, QCommandLineOption(QStringLiteral("order"),
                                          QStringLiteral("date (fecha y hora, si falta), product (producto y\n"
                                                         "f\u00f3rmula) o description (descripci\u00f3n)."),
                                          QStringLiteral("orden"))},
        {Command::ListAssays,
         QCommandLineOption(QStringLiteral("list-assays"),
                            QStringLiteral("Sin ventana: muestra el c\u00f3digo y la descripci\u00f3n de\n"
                                           "cada tipo de ensayo."))},
        {Command::HashAccessCode,
         QCommandLineOption(QStringLiteral("hash-access-code"),
                            QStringLiteral("Lee la clave de acceso de la entrada est\u00e1ndar e\n"
                                           "imprime la l\u00ednea AccessCodeHash que la configuraci\u00f3n\n"
                                           "guarda."))},
        {Command::StorePassword,
         QCommandLineOption(QStringLiteral("store-password"),
                            QStringLiteral("Lee la contrase\u00f1a del servidor de la entrada\n"
                                           "est\u00e1ndar y la guarda en el llavero del sistema, para\n"
                                           "el ServerUser, ServerAddress y ServerPort de la\n"
                                           "configuraci\u00f3n.\n"
                                           "Ejemplo: echo CONTRASE\u00d1A | ensayos --store-password"))},
        {Command::ForgetPassword,
         QCommandLineOption(QStringLiteral("forget-password"),
                            QStringLiteral("Quita del llavero del sistema la contrase\u00f1a de ese\n"
                                           "usuario y servidor."))},
        {Command::Help, QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                           QStringLiteral("Muestra esta ayuda."))},
        {Command::Version, QCommandLineOption(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                              QStringLiteral("Muestra la versi\u00f3n del programa."))},
    }};
    return kOptions;
}

// YYYY-MM-DD, a day of the calendar.
std::optional<Date> dateOf(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch parts = form.match(text);
    if (!parts.hasMatch())
        return std::nullopt;
    const Date date{parts.captured(1).toInt(), parts.captured(2).toInt(), parts.captured(3).toInt()};
    if (!Date::isValid(date.year, date.month, date.day))
        return std::nullopt;
    return date;
}

Outcome<ExportRequest, std::string> exportRequestOf(const QString& file, const QString& assay, const QString& from,
                                                    const QString& to, const QString& order, bool orderGiven)
{
    using Failure = Outcome<ExportRequest, std::string>;
    ExportRequest request;
    request.file = file.toStdString();
    if (request.file.empty())
        return Failure::failure(missingWorkbookNameText());
    request.assay = assay.trimmed().toStdString();
    if (request.assay.empty())
        return Failure::failure(missingAssayText());
    for (auto [text, date, name] : {std::tuple{&from, &request.from, "--from"}, std::tuple{&to, &request.to, "--to"}}) {
        if (text->isEmpty())
            continue;
        *date = dateOf(*text);
        if (!*date)
            return Failure::failure(notADateText(name));
    }
    if (orderGiven) {
        static const QStringList kOrders = {QStringLiteral("date"), QStringLiteral("product"),
                                            QStringLiteral("description")};
        const qsizetype at = kOrders.indexOf(order);
        if (at < 0)
            return Failure::failure(unknownOrderText());
        request.order = static_cast<std::size_t>(at);
    }
    return request;
}

std::string textOf(const Date& d)
{
    return QStringLiteral("%1-%2-%3")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'))
        .toStdString();
}

bool before(const Date& a, const Date& b)
{
    return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

// An option's name as the line gives it: -h, --help.
QString dashed(const QString& name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }

QString optionNames(const QCommandLineOption& option)
{
    QStringList names;
    for (const QString& name : option.names())
        names << dashed(name);
    QString text = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        text += QStringLiteral(" <%1>").arg(option.valueName());
    return text;
}

}  // namespace

Outcome<CommandLine, std::string> parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    for (const Option& o : options())
        parser.addOption(o.option);
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty())
            return Outcome<CommandLine, std::string>::failure(
                unknownOptionText(dashed(parser.unknownOptionNames().constFirst()).toStdString()));
        return Outcome<CommandLine, std::string>::failure(missingConfigFileText());
    }
    if (!parser.positionalArguments().isEmpty())
        return Outcome<CommandLine, std::string>::failure(
            extraArgumentText(parser.positionalArguments().constFirst().toStdString()));

    CommandLine line;
    for (const Option& o : options()) {
        if (o.command == Command::Run || !parser.isSet(o.option))
            continue;
        // Help and version answer whatever else is asked; two other commands at once are
        // one too many.
        if (o.command == Command::Help || o.command == Command::Version) {
            line.command = o.command;
            return line;
        }
        if (line.command != Command::Run)
            return Outcome<CommandLine, std::string>::failure(oneCommandOnlyText());
        line.command = o.command;
    }
    // A second value would silently win over the first: in a scheduled job's line that is
    // a mistake to tell.
    const QStringList given = parser.optionNames();
    for (const Option& o : options()) {
        qsizetype times = 0;
        QString name;
        for (const QString& g : given)
            if (o.option.names().contains(g)) {
                ++times;
                name = g;
            }
        if (times > 1)
            return Outcome<CommandLine, std::string>::failure(givenTwiceText(dashed(name).toStdString()));
    }
    const auto value = [&](const char* name) { return parser.value(QString::fromLatin1(name)); };
    if (parser.isSet(QStringLiteral("config"))) {
        if (value("config").isEmpty())
            return Outcome<CommandLine, std::string>::failure(missingConfigFileText());
        line.configFile = value("config").toStdString();
    }
    const bool searchGiven = parser.isSet(QStringLiteral("assay")) || parser.isSet(QStringLiteral("from")) ||
                             parser.isSet(QStringLiteral("to")) || parser.isSet(QStringLiteral("order"));
    if (line.command != Command::Export) {
        if (searchGiven)
            return Outcome<CommandLine, std::string>::failure(searchWithoutExportText());
        return line;
    }
    if (Outcome<ExportRequest, std::string> request =
            exportRequestOf(value("export"), value("assay"), value("from"), value("to"), value("order"),
                            parser.isSet(QStringLiteral("order")));
        !request)
        return Outcome<CommandLine, std::string>::failure(request.error());
    else
        line.exportRequest = std::move(*request);
    return line;
}

Outcome<DateRange, std::string> exportRange(const ExportRequest& request, QDate today)
{
    const DateRange range{request.from.value_or(dateOf(initialFechaDesde(today))), request.to.value_or(dateOf(today))};
    if (!before(range.last, range.first))
        return range;
    DaysGiven given = DaysGiven::LastOnly;
    if (request.from && request.to)
        given = DaysGiven::Both;
    else if (request.from)
        given = DaysGiven::FirstOnly;
    return Outcome<DateRange, std::string>::failure(reversedDaysText(given, textOf(range.first), textOf(range.last)));
}

QString helpText()
{
    constexpr int kDescriptionColumn = 24;
    QString text = QStringLiteral("Uso: ensayos [opciones]\n"
                                  "\n"
                                  "Consulta de ensayos de laboratorio guardados en un servidor MySQL/MariaDB.\n"
                                  "Sin opciones abre la ventana del programa.\n"
                                  "\n"
                                  "Opciones:\n");
    for (const Option& o : options()) {
        const QString names = optionNames(o.option);
        QString description = o.option.description();
        description.replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(kDescriptionColumn, QLatin1Char(' ')));
        text += QStringLiteral("  ") + names.leftJustified(kDescriptionColumn - 3) + QLatin1Char(' ') + description +
                QLatin1Char('\n');
    }
    text += QStringLiteral("\n"
                           "Configuraci\u00f3n:\n"
                           "  Primero el archivo del equipo, para todos sus usuarios:\n"
                           "    %1\n"
                           "  despu\u00e9s el del usuario, cuyos valores reemplazan a los del equipo uno por\n"
                           "  uno: el de --config, o el de la variable ENSAYOS_CONFIG, o ensayos.ini en la\n"
                           "  carpeta de configuraci\u00f3n del usuario. Puede faltar uno de los dos.\n"
                           "  La contrase\u00f1a del servidor: ServerPassword si un archivo la trae; si no, la\n"
                           "  que guard\u00f3 --store-password en el llavero del sistema.\n")
                .arg(QString::fromStdString(machineSettingsFile()));
    return text;
}

QString versionText() { return QStringLiteral("ensayos " ENSAYOS_VERSION "\n"); }
