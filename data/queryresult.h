#pragma once

#include "data/columndescriptor.h"
#include "data/resultrow.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct StoredResult;

// The whole result of one statement, stored on the client, with a 1-based row cursor.
// Not copyable: a copy would share the library's cursor.
class QueryResult {
public:
    QueryResult() = default;
    QueryResult(QueryResult&&) = default;
    QueryResult& operator=(QueryResult&&) = default;
    QueryResult(const QueryResult&) = delete;
    QueryResult& operator=(const QueryResult&) = delete;

    bool Eof() const { return eof_; }
    // The current row, read again; none when the statement failed or gave no result set.
    std::optional<ResultRow> GetRow();
    void Skip();

private:
    friend class DbSession;
    void position(long long row);

    std::shared_ptr<StoredResult> stored_;
    unsigned long long rowCount_ = 0;
    long long currentRow_ = 1;
    bool eof_ = true;
};
