#include "formmain.h"

#include "claveedit.h"
#include "gridensayos.h"
#include "processend.h"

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
constexpr QSize kDatePickerSize{120, 24};
constexpr QSize kButtonSize{100, 25};
// The height of the caption's line in Arial 9 points at 96 dpi.
constexpr int kFontPixelHeight = 12;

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

    auto label = [this](const char* name, int x, int y, const QString& caption) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(name));
        const QFontMetrics fm(l->font());
        l->setGeometry(x, y, fm.horizontalAdvance(caption), fm.height());
    };
    auto combo = [this, search](const char* name, int x, int y, int width, const QStringList& rows) {
        auto* cb = new QComboBox(this);
        cb->setObjectName(QLatin1String(name));
        cb->addItems(rows);
        cb->setGeometry(x, y, width, cb->sizeHint().height());
        const int rowHeight = std::max(1, cb->view()->sizeHintForRow(0));
        cb->setMaxVisibleItems(std::max(1, (kListOpenHeight - cb->height()) / rowHeight));
        cb->setProperty(kLastIndexProperty, cb->currentIndex());
        // Attached only now, so that filling the list runs no search.
        connect(cb, &QComboBox::currentIndexChanged, this, [cb, search](int index) {
            if (index == cb->property(kLastIndexProperty).toInt())
                return;
            cb->setProperty(kLastIndexProperty, index);
            search();
        });
        cb->installEventFilter(this);
        return cb;
    };
    auto datePicker = [this](const char* name, int x, int y, QDate date) {
        auto* d = new QDateEdit(date, this);
        d->setObjectName(QLatin1String(name));
        d->setGeometry(QRect(QPoint(x, y), kDatePickerSize));
        d->setFont(this->font());
        d->setDisplayFormat(shortDateFormat());
        d->setCalendarPopup(true);
        d->setButtonSymbols(QAbstractSpinBox::NoButtons);
        d->setMinimumDate(kEarliestDate);
        d->setMaximumDate(kLatestDate);
        d->installEventFilter(this);
        return d;
    };
    auto button = [this](const char* name, int x, int y, const QString& caption, std::function<void()> action) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(QRect(QPoint(x, y), kButtonSize));
        b->setAutoDefault(true);
        connect(b, &QPushButton::clicked, this, std::move(action));
        return b;
    };

    const QDate today = QDate::currentDate();
    label("lb_ensayo", 15, 15, QStringLiteral("Ensayo"));
    ensayo_ = combo("cb_ensayo", 70, 15, 230, ensayos);
    label("lb_fechaDesde", 400, 15, QStringLiteral("Desde"));
    desde_ = datePicker("fechaDesde", 460, 15, initialFechaDesde(today));
    label("lb_fechaHasta", 400, 55, QStringLiteral("Hasta"));
    hasta_ = datePicker("fechaHasta", 460, 55, today);
    label("lb_orden", 15, 55, QStringLiteral("Orden"));
    orden_ = combo("cb_orden", 60, 55, 170, orden);
    label("lbl_clave", 600, 15, QStringLiteral("clave"));
    clave_ = new ClaveEdit(this);
    clave_->setObjectName(QStringLiteral("txt_clave"));
    clave_->setGeometry(650, 15, 100, 20);
    clave_->installEventFilter(this);
    button("bt_buscar", 880, 15, QStringLiteral("Buscar"), [this, search] { runGuarded(searching_, search); });
    button("bt_planilla", 600, 55, QStringLiteral("Planilla"),
           [this] { runGuarded(exporting_, [this] { grid_->toExcel(); }); });
    button("bt_salir", 880, 55, QStringLiteral("Salir"), [this] { release(); });
    grid_ = new GridEnsayos(this);
    grid_->setGeometry(10, 100, 980, 370);

    // Creation order is the tab order; the grid's focus goes to its view.
    QWidget* previous = nullptr;
    for (const char* name : {"cb_ensayo", "fechaDesde", "fechaHasta", "cb_orden", "txt_clave", "bt_buscar",
                             "bt_planilla", "bt_salir", "grid_ensayos"}) {
        QWidget* w = control(QLatin1String(name));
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

QVariant FormMain::value(const QString& controlName) const
{
    QWidget* w = control(controlName);
    if (auto* cb = qobject_cast<QComboBox*>(w))
        return cb->currentIndex() + 1;
    if (auto* d = qobject_cast<QDateEdit*>(w))
        return d->date();
    if (auto* t = qobject_cast<QLineEdit*>(w))
        return t->text();
    return {};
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

FormMain* findWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<FormMain*>(w); form && form->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return form;
    return nullptr;
}
