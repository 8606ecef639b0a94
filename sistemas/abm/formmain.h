#pragma once

#include "sistemas/abm/formcontrols.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <array>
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

    // What the window's controls run: the search on a change of either list and on
    // "Buscar", the export on "Planilla".
    struct Actions {
        std::function<void()> search;
        std::function<void()> planilla;
    };
    // The assay list shows `ensayos`, the sort list `orden`.
    FormMain(const QStringList& ensayos, const QStringList& orden, Actions actions, QWidget* parent = nullptr);

    QWidget* control(const QString& name) const;

    int ensayoIndex() const;  // 1-based, 0 for none
    int ordenIndex() const;   // 1-based
    QDate fechaDesde() const;
    QDate fechaHasta() const;
    QString clave() const;  // as typed, blanks included
    GridEnsayos* grid() const;

    // Moves the window, frame included, to the middle of the primary screen.
    void center();
    // RELEASE of the main window: ends the process with exit code 0 (what long work had
    // written goes, the server is told goodbye); it never returns, and no destructor of
    // the window or the session runs.
    [[noreturn]] void release();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void fillControls(const QStringList& ensayos, const QStringList& orden);
    void attachActions();
    void orderTabStops();
    void runGuarded(bool& running, const std::function<void()>& action);
    void fitOuterSize();
    template <typename Widget>
    Widget* made(ControlRole role) const
    {
        return static_cast<Widget*>(made_[controlIndex(role)]);
    }

    Actions actions_;
    // The controls as they were made, in the order of kControls.
    std::array<QWidget*, kControls.size()> made_{};
    bool searching_ = false;
    bool exporting_ = false;
    bool centred_ = false;
};
