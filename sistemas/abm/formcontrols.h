#pragma once

#include <QPoint>
#include <QSize>

#include <algorithm>
#include <array>
#include <string_view>

// What a control of the main window is.
enum class ControlKind {
    Label,       // fitted to its caption
    List,        // a drop-down list, as high as the style makes it; 500 with its list open
    DatePicker,  // shows the locale's short date, opens a calendar
    CodeBox,     // the access code, masked
    Button,
    Grid,
};

// What the user's use of a control runs.
enum class ControlAction { None, Search, Export, Release };

// What the program reads or fills of a control.
enum class ControlRole { None, Ensayo, Desde, Hasta, Orden, Clave, Grid };

// One control of the main window.
struct ControlDefinition {
    std::string_view name;  // its object name; found without regard to case
    ControlKind kind;
    QPoint position;           // top-left corner in the client area, pixels at 96 dpi
    QSize size;                // a list's height and a label's size come from the control itself
    std::string_view caption;  // UTF-8
    ControlAction action;
    ControlRole role;
    // Still usable while a statement or an export runs; all other input waits.
    bool liveDuringWork;
};

// The window's controls in creation order, which is also the tab order of those that
// take the focus: it differs from the order on screen ("Planilla" stands left of
// "Buscar", one row lower, but comes after it). A label stands right before the control
// it names: a screen reader says its caption with that control's value.
inline constexpr std::array<ControlDefinition, 14> kControls = [] {
    using K = ControlKind;
    using A = ControlAction;
    using R = ControlRole;
    return std::array<ControlDefinition, 14>{{
        {"lb_ensayo", K::Label, {15, 15}, {}, "Ensayo", A::None, R::None, false},
        {"cb_ensayo", K::List, {70, 15}, {230, 0}, "", A::Search, R::Ensayo, false},
        {"lb_fechaDesde", K::Label, {400, 15}, {}, "Desde", A::None, R::None, false},
        {"fechaDesde", K::DatePicker, {460, 15}, {120, 24}, "", A::None, R::Desde, false},
        {"lb_fechaHasta", K::Label, {400, 55}, {}, "Hasta", A::None, R::None, false},
        {"fechaHasta", K::DatePicker, {460, 55}, {120, 24}, "", A::None, R::Hasta, false},
        {"lb_orden", K::Label, {15, 55}, {}, "Orden", A::None, R::None, false},
        {"cb_orden", K::List, {60, 55}, {170, 0}, "", A::Search, R::Orden, false},
        {"lbl_clave", K::Label, {600, 15}, {}, "clave", A::None, R::None, false},
        {"txt_clave", K::CodeBox, {650, 15}, {100, 20}, "", A::None, R::Clave, false},
        {"bt_buscar", K::Button, {880, 15}, {100, 25}, "Buscar", A::Search, R::None, false},
        {"bt_planilla", K::Button, {600, 55}, {100, 25}, "Planilla", A::Export, R::None, false},
        {"bt_salir", K::Button, {880, 55}, {100, 25}, "Salir", A::Release, R::None, true},
        {"grid_ensayos", K::Grid, {10, 100}, {980, 370}, "", A::None, R::Grid, false},
    }};
}();

// Where the control of a role stands in kControls; each role but None has exactly one.
constexpr std::size_t controlIndex(ControlRole role)
{
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (kControls[i].role == role)
            return i;
    return kControls.size();
}

// The kind that each role's control must have, for the window's typed accessors.
constexpr ControlKind kindOf(ControlRole role)
{
    switch (role) {
    case ControlRole::Ensayo:
    case ControlRole::Orden:
        return ControlKind::List;
    case ControlRole::Desde:
    case ControlRole::Hasta:
        return ControlKind::DatePicker;
    case ControlRole::Clave:
        return ControlKind::CodeBox;
    case ControlRole::Grid:
        return ControlKind::Grid;
    case ControlRole::None:
        break;
    }
    return ControlKind::Label;
}

static_assert(
    [] {
        for (std::size_t i = 0; i < kControls.size(); ++i)
            if (kControls[i].kind == ControlKind::Label &&
                (i + 1 == kControls.size() || kControls[i + 1].role == ControlRole::None))
                return false;
        return true;
    }(),
    "each label of kControls stands right before the input control it names");

static_assert(
    [] {
        for (const ControlRole role : {ControlRole::Ensayo, ControlRole::Desde, ControlRole::Hasta, ControlRole::Orden,
                                       ControlRole::Clave, ControlRole::Grid})
            if (std::count_if(kControls.begin(), kControls.end(),
                              [role](const ControlDefinition& c) { return c.role == role; }) != 1 ||
                kControls[controlIndex(role)].kind != kindOf(role))
                return false;
        return true;
    }(),
    "each role of kControls names one control of its kind");
