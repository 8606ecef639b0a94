#pragma once

// Private to the data layer: the client library's handles.

#include "data/columndescriptor.h"

#include <mysql.h>

#include <memory>

struct MysqlCloser {
    void operator()(MYSQL* handle) const { mysql_close(handle); }
};
struct MysqlResultFreer {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using ResultHandle = std::unique_ptr<MYSQL_RES, MysqlResultFreer>;

// The library's stored result, shared by the QueryResult that walks it and by every row
// taken from it, so a row stays readable when the cursor moves on and after its
// QueryResult is gone; the bytes of a stored result never change. Only the QueryResult
// moves the cursor.
struct StoredResult {
    StoredResult(std::shared_ptr<MYSQL> owner, ResultHandle stored, ColumnList described)
        : connection(std::move(owner)),
          result(std::move(stored)),
          columns(std::move(described))
    {}

    std::shared_ptr<MYSQL> connection;  // declared first: closed only after the result is freed
    ResultHandle result;
    ColumnList columns;

    // The row the library fetched last, where it starts, and its fields: re-reading it
    // or moving to the next one needs no walk from the first row.
    long long fetchedRow = 0;
    MYSQL_ROW_OFFSET fetchedOffset = nullptr;
    MYSQL_ROW fetched = nullptr;
};
