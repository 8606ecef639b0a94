#pragma once

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <functional>

class ClaveEdit;
class GridEnsayos;
class QComboBox;
class QDateEdit;

// The program's one window, "form_main", built from the control table kControls.
// Controls are reached by name, without regard to case; the program reads them
// through the typed accessors.
class FormMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOuterWidth = 1010;
    static constexpr int kOuterHeight = 510;

    // The assay list shows `ensayos`, the sort list `orden`; `search` runs on a change of
    // either list and on "Buscar".
    FormMain(const QStringList& ensayos, const QStringList& orden, std::function<void()> search,
             QWidget* parent = nullptr);

    QWidget* control(const QString& name) const;
    // The controls that stay usable while a statement or an export runs.
    QWidgetList liveControls() const;

    int ensayoIndex() const;  // 1-based, 0 for none
    int ordenIndex() const;   // 1-based
    QDate fechaDesde() const;
    QDate fechaHasta() const;
    QString clave() const;  // as typed, blanks included
    GridEnsayos* grid() const { return grid_; }

    // Moves the window, frame included, to the middle of the primary screen.
    void center();
    // RELEASE of the main window: ends the process at once with exit code 0; it never
    // returns, and no destructor of the window or the session runs.
    [[noreturn]] void release();

    static QDate initialFechaDesde(QDate today);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void fillControls(const QStringList& ensayos, const QStringList& orden);
    void attachActions(const std::function<void()>& search);
    void orderTabStops();
    void runGuarded(bool& running, const std::function<void()>& action);
    void fitOuterSize();

    QComboBox* ensayo_ = nullptr;
    QComboBox* orden_ = nullptr;
    QDateEdit* desde_ = nullptr;
    QDateEdit* hasta_ = nullptr;
    ClaveEdit* clave_ = nullptr;
    GridEnsayos* grid_ = nullptr;
    bool searching_ = false;
    bool exporting_ = false;
    bool centred_ = false;
};
