#include "sistemas/abm/formmain.h"

#include "common/processend.h"
#include "core/search/assaysearch.h"
#include "sistemas/abm/claveedit.h"
#include "ui/grid/gridensayos.h"
#include "ui/inputgate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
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
const QRegularExpression kTrailingBlanks(QStringLiteral(" +$"));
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

FormMain::FormMain(const QStringList& ensayos, const QStringList& orden, Actions actions, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      actions_(std::move(actions))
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
    attachActions();
    orderTabStops();
}

void FormMain::createControls()
{
    QLabel* naming = nullptr;
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const ControlDefinition& def = kControls[i];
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
        made_[i] = w;
        // The label's caption is the control's name for assistive technology; Qt's
        // drop-down list on Linux keeps its row as the name and tells its label by the
        // relation the buddy makes.
        if (naming) {
            naming->setBuddy(w);
            w->setAccessibleName(naming->text());
            naming = nullptr;
        }
        if (def.kind == ControlKind::Label)
            naming = static_cast<QLabel*>(w);
        if (def.liveDuringWork)
            markLiveDuringWork(w);
        if (!def.size.isEmpty())
            w->setGeometry(QRect(def.position, def.size));
        // Enter moves on from the lists, the date pickers and the code box.
        if (def.kind == ControlKind::List || def.kind == ControlKind::DatePicker || def.kind == ControlKind::CodeBox)
            w->installEventFilter(this);
    }
}

void FormMain::fillControls(const QStringList& ensayos, const QStringList& orden)
{
    for (auto [list, rows] : {std::pair{made<QComboBox>(ControlRole::Ensayo), &ensayos},
                              std::pair{made<QComboBox>(ControlRole::Orden), &orden}}) {
        // The catalogue's names come filled with blanks to their column's width: a
        // native list shows them without, and never narrows one to fit with "…".
        for (QString row : *rows)
            list->addItem(row.remove(kTrailingBlanks));
        list->view()->setTextElideMode(Qt::ElideNone);
        const int rowHeight = std::max(1, list->view()->sizeHintForRow(0));
        list->setMaxVisibleItems(std::max(1, (kListOpenHeight - list->height()) / rowHeight));
        list->setProperty(kLastIndexProperty, list->currentIndex());
    }
    const QDate today = QDate::currentDate();
    made<QDateEdit>(ControlRole::Desde)->setDate(initialFechaDesde(today));
    made<QDateEdit>(ControlRole::Hasta)->setDate(today);
}

void FormMain::attachActions()
{
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const ControlDefinition& def = kControls[i];
        QWidget* w = made_[i];
        if (auto* list = qobject_cast<QComboBox*>(w); list && def.action == ControlAction::Search) {
            connect(list, &QComboBox::currentIndexChanged, this, [this, list](int index) {
                if (index == list->property(kLastIndexProperty).toInt())
                    return;
                list->setProperty(kLastIndexProperty, index);
                actions_.search();
            });
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            switch (def.action) {
            case ControlAction::Search:
                connect(button, &QPushButton::clicked, this, [this] { runGuarded(searching_, actions_.search); });
                break;
            case ControlAction::Export:
                connect(button, &QPushButton::clicked, this, [this] { runGuarded(exporting_, actions_.planilla); });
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
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].kind == ControlKind::Label)
            continue;
        QWidget* w = made_[i];
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
}

QWidget* FormMain::control(const QString& name) const
{
    for (QWidget* w : findChildren<QWidget*>())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

int FormMain::ensayoIndex() const { return made<QComboBox>(ControlRole::Ensayo)->currentIndex() + 1; }
int FormMain::ordenIndex() const { return made<QComboBox>(ControlRole::Orden)->currentIndex() + 1; }
QDate FormMain::fechaDesde() const { return made<QDateEdit>(ControlRole::Desde)->date(); }
QDate FormMain::fechaHasta() const { return made<QDateEdit>(ControlRole::Hasta)->date(); }
QString FormMain::clave() const { return made<ClaveEdit>(ControlRole::Clave)->text(); }
GridEnsayos* FormMain::grid() const { return made<GridEnsayos>(ControlRole::Grid); }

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
