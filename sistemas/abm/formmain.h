#pragma once

#include "appstate.h"

#include <QDate>
#include <QVariant>
#include <QWidget>

#include <functional>

class GridEnsayos;

// The program's one window, "form_main". Controls are reached by name, without
// regard to case, and read through value().
class FormMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOuterWidth = 1010;
    static constexpr int kOuterHeight = 510;

    FormMain(const std::vector<CatalogEntry>& ensayos, const std::vector<SortOption>& orden,
             std::function<void()> search, QWidget* parent = nullptr);

    QWidget* control(const QString& name) const;
    // cb_*: 1-based selected row, 0 for none; fechaDesde/fechaHasta: QDate; txt_clave: the text as typed.
    QVariant value(const QString& controlName) const;
    GridEnsayos* grid() const { return grid_; }

    // Moves the window, frame included, to the middle of the primary screen.
    void center();
    void refreshData() {}
    // Ends the program at once: the one window goes, and so does the process.
    [[noreturn]] void release();

    static QDate initialFechaDesde(QDate today);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void runGuarded(bool& running, const std::function<void()>& action);
    void fitOuterSize();

    GridEnsayos* grid_ = nullptr;
    bool searching_ = false;
    bool exporting_ = false;
    bool centred_ = false;
};

// The top-level window of that name, without regard to case; null when there is none.
FormMain* findWindow(const QString& name);
