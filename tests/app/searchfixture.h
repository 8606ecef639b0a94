#pragma once

#include "sistemas/abm/appstate.h"

#include <QString>
#include <QStringList>

#include <memory>

// Three assay types and a handful of entries, small enough to know every cell:
//  T1: titles in measurements 1 to 3 only (the first with blanks around it);
//      entries 1, 2, 3 between 1 May and 6 June 2019, 4 and 5 just outside,
//      6 with a product that prodvtas lacks.
//  T2: title 1 set, title 2 only blanks.
//  Q'1: a code with a single quote, one entry.
extern const char kSearchFixture[];

inline constexpr char kAccessCode[] = "ABC1234";

// The catalogue rows of the fixture, in the order of desc_ensayo.
inline constexpr int kQuoteRow = 1;  // "Con comilla"
inline constexpr int kT2Row = 2;     // "Ensayo con blancos"
inline constexpr int kT1Row = 3;     // "Ensayo de tres"
inline constexpr int kBigRow = 4;    // "Muchos ensayos", once bigAssay() is loaded

// An assay type of `rows` entries from 1 May to 30 May 2019, one title.
inline constexpr int kBigRows = 200000;
QString bigAssay(int rows = kBigRows);

// The test server's account and the hash of kAccessCode.
StartupSettings fixtureSettings();
// Those settings in a file "ensayos.ini" of `folder`, the user's alone, naming the
// server's `port`; its path.
QString writeSettings(const QString& folder, unsigned port);

// The program's state over the fixture, as start-up makes it, with the window built.
// Message boxes are collected instead of shown.
struct SearchHarness {
    std::unique_ptr<AppState> state;
    QStringList messages;

    // Fails the calling test (QVERIFY inside) when the server is not there.
    void start();
    // The same program state over another server, or the test server reached otherwise.
    void startOn(const std::string& host, const std::string& user, const std::string& password,
                 const ConnectionOptions& options);
    void stop();
    FormMain& form() const { return *state->OFORMMAIN; }
};
