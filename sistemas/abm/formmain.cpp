#include "sistemas/abm/formmain.h"

#include "common/processend.h"
#include "sistemas/abm/claveedit.h"
#include "sistemas/abm/formcontrols.h"
#include "ui/grid/gridensayos.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

namespace {

// Until the window manager tells us the real frame, assume a fixed-border window
// with a caption: 3 pixels around and a 23-pixel title bar.
constexpr QSize kAssumedFrame{6, 29};
constexpr int kListOpenHeight = 500;
const char kLastIndexProperty[] = "ensayosLastIndex";
// The date pickers reach as far back as Qt's date editor allows, and to the last day
// a four-digit year can show.
const QDate kEarliestDate(100, 1, 1);
const QDate kLatestDate(9999, 12, 31);
// The height of the caption's line in Arial 9 points at 96 dpi.
constexpr int kFontPixelHeight = 12;

QString textOf(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QString shortDateFormat()
{
    // Two-digit years would make the picker guess the century; the day-month-year
    // order of the locale stays.
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

}  // namespace

FormMain::FormMain(const QStringList& ensayos, const QStringList& orden, std::function<void()> search, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("form_main"));
    setWindowTitle(QStringLiteral("Ensayos"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(kFontPixelHeight);
    setFont(font);
    setFixedSize(QSize(kOuterWidth, kOuterHeight) - kAssumedFrame);
    move(0, 0);

    createControls();
    fillControls(ensayos, orden);
    // Attached only now, so that filling the lists runs no search.
    attachActions(search);
    orderTabStops();
}

void FormMain::createControls()
{
    for (const ControlDefinition& def : kControls) {
        const QString caption = textOf(def.caption);
        QWidget* w = nullptr;
        switch (def.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(caption, this);
            const QFontMetrics fm(label->font());
            label->setGeometry(QRect(def.position, QSize(fm.horizontalAdvance(caption), fm.height())));
            w = label;
            break;
        }
        case ControlKind::List: {
            auto* list = new QComboBox(this);
            list->setGeometry(QRect(def.position, QSize(def.size.width(), list->sizeHint().height())));
            w = list;
            break;
        }
        case ControlKind::DatePicker: {
            auto* picker = new QDateEdit(this);
            picker->setFont(font());
            picker->setDisplayFormat(shortDateFormat());
            picker->setCalendarPopup(true);
            picker->setButtonSymbols(QAbstractSpinBox::NoButtons);
            picker->setMinimumDate(kEarliestDate);
            picker->setMaximumDate(kLatestDate);
            w = picker;
            break;
        }
        case ControlKind::CodeBox:
            w = new ClaveEdit(this);
            break;
        case ControlKind::Button: {
            auto* button = new QPushButton(caption, this);
            button->setAutoDefault(true);
            w = button;
            break;
        }
        case ControlKind::Grid:
            w = new GridEnsayos(this);
            break;
        }
        w->setObjectName(textOf(def.name));
        if (!def.size.isEmpty())
            w->setGeometry(QRect(def.position, def.size));
        // Enter moves on from the lists, the date pickers and the code box.
        if (def.kind == ControlKind::List || def.kind == ControlKind::DatePicker || def.kind == ControlKind::CodeBox)
            w->installEventFilter(this);
    }
    ensayo_ = findChild<QComboBox*>(QStringLiteral("cb_ensayo"));
    orden_ = findChild<QComboBox*>(QStringLiteral("cb_orden"));
    desde_ = findChild<QDateEdit*>(QStringLiteral("fechaDesde"));
    hasta_ = findChild<QDateEdit*>(QStringLiteral("fechaHasta"));
    clave_ = findChild<ClaveEdit*>(QStringLiteral("txt_clave"));
    grid_ = findChild<GridEnsayos*>(QStringLiteral("grid_ensayos"));
}

void FormMain::fillControls(const QStringList& ensayos, const QStringList& orden)
{
    for (auto [list, rows] : {std::pair{ensayo_, &ensayos}, std::pair{orden_, &orden}}) {
        list->addItems(*rows);
        const int rowHeight = std::max(1, list->view()->sizeHintForRow(0));
        list->setMaxVisibleItems(std::max(1, (kListOpenHeight - list->height()) / rowHeight));
        list->setProperty(kLastIndexProperty, list->currentIndex());
    }
    const QDate today = QDate::currentDate();
    desde_->setDate(initialFechaDesde(today));
    hasta_->setDate(today);
}

void FormMain::attachActions(const std::function<void()>& search)
{
    for (const ControlDefinition& def : kControls) {
        QWidget* w = control(textOf(def.name));
        if (auto* list = qobject_cast<QComboBox*>(w); list && def.action == ControlAction::Search) {
            connect(list, &QComboBox::currentIndexChanged, this, [list, search](int index) {
                if (index == list->property(kLastIndexProperty).toInt())
                    return;
                list->setProperty(kLastIndexProperty, index);
                search();
            });
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            switch (def.action) {
            case ControlAction::Search:
                connect(button, &QPushButton::clicked, this, [this, search] { runGuarded(searching_, search); });
                break;
            case ControlAction::Export:
                connect(button, &QPushButton::clicked, this,
                        [this] { runGuarded(exporting_, [this] { grid_->toExcel(); }); });
                break;
            case ControlAction::Release:
                connect(button, &QPushButton::clicked, this, [this] { release(); });
                break;
            case ControlAction::None:
                break;
            }
        }
    }
}

// Creation order is the tab order; the grid's focus goes to its view.
void FormMain::orderTabStops()
{
    QWidget* previous = nullptr;
    for (const ControlDefinition& def : kControls) {
        if (def.kind == ControlKind::Label)
            continue;
        QWidget* w = control(textOf(def.name));
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
}

QDate FormMain::initialFechaDesde(QDate today)
{
    const QDate d = today.addDays(-30);
    return QDate(d.year(), d.month(), 1);
}

QWidget* FormMain::control(const QString& name) const
{
    for (QWidget* w : findChildren<QWidget*>())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

int FormMain::ensayoIndex() const { return ensayo_->currentIndex() + 1; }
int FormMain::ordenIndex() const { return orden_->currentIndex() + 1; }
QDate FormMain::fechaDesde() const { return desde_->date(); }
QDate FormMain::fechaHasta() const { return hasta_->date(); }
QString FormMain::clave() const { return clave_->text(); }

QWidgetList FormMain::liveControls() const
{
    QWidgetList live;
    for (const ControlDefinition& def : kControls)
        if (def.liveDuringWork)
            live << control(textOf(def.name));
    return live;
}

void FormMain::center()
{
    centred_ = true;
    const QSize outer = isVisible() ? frameGeometry().size() : QSize(kOuterWidth, kOuterHeight);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    move((screen.width() - outer.width() - 1) / 2, (screen.height() - outer.height() - 1) / 2);
}

void FormMain::release() { endProcess(); }

void FormMain::closeEvent(QCloseEvent* event)
{
    event->accept();
    release();
}

void FormMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitOuterSize();
}

void FormMain::fitOuterSize()
{
    // The frame is the window manager's; once it is known, the client area takes
    // what is left of the outer size.
    const QSize frame = frameGeometry().size() - size();
    const QSize client = QSize(kOuterWidth, kOuterHeight) - frame;
    if (client != size())
        setFixedSize(client);
    // The platform may have placed the window by its assumed frame.
    if (centred_)
        center();
}

bool FormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            focusNextPrevChild(true);
            return true;
        }
        // Tab leaves a date picker at once, as it leaves any control; the arrow keys
        // move between day, month and year.
        if (qobject_cast<QDateEdit*>(watched) && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & ~Qt::ShiftModifier)) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FormMain::runGuarded(bool& running, const std::function<void()>& action)
{
    if (running)
        return;
    running = true;
    const auto reset = qScopeGuard([&running] { running = false; });
    action();
}
