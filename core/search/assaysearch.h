#pragma once

#include "common/cancellation.h"
#include "common/date.h"
#include "common/fieldvalue.h"
#include "common/outcome.h"
#include "common/secret.h"
#include "core/table/gridcolumns.h"
#include "core/table/rowstore.h"
#include "data/dbsession.h"

#include <QDate>

#include <array>
#include <optional>
#include <string>

// What one search asks for, read from the window or the command line.
struct SearchRequest {
    // The assay's code as the catalogue holds it (filled with blanks to the column's
    // width); none when the catalogue is empty.
    std::optional<std::string> assayCode;
    Secret typedCode;  // the access code as typed, blanks included
    Date desde;
    Date hasta;
    std::string orderBy;  // an ORDER BY list of the result query
};

// A day of the calendar as the search takes it.
Date dateOf(QDate day);
// The first day a search covers unless it is told another: the first of the month 30
// days before `today`, as the window starts.
QDate initialFechaDesde(QDate today);

// The titles of measurements 1 to 9 as the configuration gives them.
using MeasurementTitles = std::array<FieldValue, kMeasurementCount>;

// The header of a measurement's column for its title: trimmed; empty, and the column
// hidden, for a title that is blank.
std::string measurementHeader(const FieldValue& title);
// The header of each column after a search: a measurement's by its title, the others'
// their own.
std::string columnHeader(GridColumn column, const MeasurementTitles& titles);

// Where a search's findings go as they come, on the search's thread: the titles once,
// then the rows as grid cells, a block at a time, and now and then how many rows have
// been read.
class SearchFeed {
public:
    virtual ~SearchFeed() = default;
    virtual void titles(const MeasurementTitles& titles) = 0;
    virtual void rows(RowStore&& block) = 0;
    virtual void read(long long count) = 0;
};

// A search's findings kept whole, for what is made of them after it.
class FoundEntries : public SearchFeed {
public:
    void titles(const MeasurementTitles& titles) override { titles_ = titles; }
    void rows(RowStore&& block) override { rows_.append(std::move(block)); }
    void read(long long) override {}

    const MeasurementTitles& titles() const { return titles_; }
    const RowStore& rows() const { return rows_; }

private:
    MeasurementTitles titles_;
    RowStore rows_;
};

// Why a search found nothing to show.
struct SearchFailure {
    enum class Step { AccessCode, Configuration, Entries };
    Step step;
    SessionFailure session;  // for the two statements
};

// The search's work with the server: the access code checked against its hash, then the
// two statements, the measurement titles and every row turned into its grid cells as it
// arrives. Blocks; `session` belongs to the caller's thread meanwhile. Without an assay
// code the search ends after the check, with nothing found.
Outcome<void, SearchFailure> searchEntries(DbSession& session, const std::string& accessCodeHash,
                                           const SearchRequest& request, Cancellation& cancellation, SearchFeed& feed);
