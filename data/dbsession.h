#pragma once

#include "fieldvalue.h"

#include <mysql.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What mysql_fetch_field reports of one column; the layer reads name, type and length.
struct ColumnDescriptor {
    std::string name;
    std::string table;
    std::string def;
    int type = 0;
    unsigned long length = 0;
    unsigned long max_length = 0;
    unsigned int flags = 0;
    unsigned int decimals = 0;
};

// The class of a column by its MySQL type code; it decides the kind of its values.
enum class TypeLetter : char {
    Logical = 'L',
    Number = 'N',
    Date = 'D',
    Character = 'C',  // filled with blanks to the column width when read
    Memo = 'M',
    Unknown = 'U',
};
TypeLetter typeLetterOf(int typeCode);

// Pure conversions of the server's text, exposed for tests.
double readNumber(std::string_view text);
Date readDate(std::string_view text);
FieldValue fieldValueOf(int typeCode, std::string_view raw);

struct MysqlCloser {
    void operator()(MYSQL* handle) const { mysql_close(handle); }
};
struct MysqlResultFreer {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
// Shared by the session and every result made on it: the connection closes with its last owner.
using ConnectionHandle = std::shared_ptr<MYSQL>;
using ResultHandle = std::unique_ptr<MYSQL_RES, MysqlResultFreer>;
using ColumnList = std::shared_ptr<const std::vector<ColumnDescriptor>>;

// Which column each name finds, worked out once per result and shared by its rows:
// a search asks every row for its fields by name.
class ColumnNames {
public:
    explicit ColumnNames(ColumnList columns);

    const ColumnList& columns() const { return columns_; }
    const ColumnDescriptor& column(int index) const { return (*columns_)[static_cast<std::size_t>(index)]; }
    // The first column of that name, compared in upper case; -1 when there is none.
    int find(std::string_view name) const;
    // "C" columns: their texts are filled with blanks to the column's width.
    bool isCharacter(int column) const { return character_[static_cast<std::size_t>(column)]; }

private:
    // A small open-addressed table: one slot per distinct name, at least half of them free.
    struct Slot {
        std::uint64_t key = 0;
        int column = -1;  // -1: free
    };
    ColumnList columns_;
    std::vector<Slot> slots_;
    std::vector<bool> character_;
};

// The library's stored result with what reading its rows needs. Each row taken from it
// shares it, so a row stays readable when the cursor moves on and after its QueryResult
// is gone; the bytes of a stored result never change.
struct StoredResult {
    StoredResult(ConnectionHandle connection, ResultHandle result, ColumnList columns);

    ConnectionHandle connection;  // declared first: closed only after the result is freed
    ResultHandle result;
    ColumnNames names;
};

// One row: the bytes the server sent for each field, converted only when a field is
// asked for. Moving the cursor of its result afterwards does not change it.
class ResultRow {
public:
    // A row of raw field texts, as the server sends them, under the given columns.
    ResultRow(std::vector<std::string> fields, ColumnList columns);

    // By the name the server reports (alias, or column name without table),
    // compared in upper case; the first match wins; none when absent.
    // "C" texts come filled with blanks to the column's width, or cut to it.
    FieldValue FieldGet(std::string_view name) const;

private:
    friend class QueryResult;
    ResultRow(std::shared_ptr<const ColumnNames> names, std::vector<std::string_view> fields);

    std::shared_ptr<const ColumnNames> names_;  // also keeps the bytes of fields_ alive
    std::vector<std::string_view> fields_;      // a NULL is empty
};

// The whole result of one statement, stored on the client, with a 1-based row cursor.
// Not copyable: a copy would share the library's cursor.
class QueryResult {
public:
    QueryResult() = default;
    QueryResult(QueryResult&&) = default;
    QueryResult& operator=(QueryResult&&) = default;
    QueryResult(const QueryResult&) = delete;
    QueryResult& operator=(const QueryResult&) = delete;

    bool Eof() const { return lEof; }
    std::optional<ResultRow> GetRow();
    void Skip();

    bool failed() const { return lError; }
    // The server's message when the statement failed; empty otherwise.
    const std::string& errorText() const { return cError; }

    const std::string& query() const { return cQuery; }
    unsigned long long rowCount() const { return nNumRows; }
    unsigned fieldCount() const { return nNumFields; }
    long long currentRow() const { return nCurRow; }
    const std::vector<ColumnDescriptor>& columns() const;

private:
    friend class DbSession;
    void position(long long row);
    void seekTo(long long row);

    std::string cQuery;
    ConnectionHandle nSocket;
    std::shared_ptr<StoredResult> nResultHandle;
    unsigned long long nNumRows = 0;
    unsigned nNumFields = 0;
    ColumnList aFieldStruct;
    long long nCurRow = 1;
    bool lEof = true;
    // The current row as the library holds it; its lengths are the library's until the next fetch.
    MYSQL_ROW rawRow_ = nullptr;
    // Where the last fetched row starts: re-reading it or moving to the next one
    // needs no walk from the first row.
    long long fetchedRow_ = 0;
    MYSQL_ROW_OFFSET fetchedOffset_ = nullptr;
    bool lError = false;
    std::string cError;
};

// The one connection to the server. Failures set a flag that the caller tests;
// nothing here throws or shows a message.
class DbSession {
public:
    static DbSession New(const std::string& host, const std::string& user, const std::string& password,
                         unsigned port = 3306);

    bool NetErr() const { return lError; }
    // "No connection to server" without a connection, else the library's last error text.
    // Reading it clears the failure flag.
    std::string Error();
    bool SelectDB(const std::string& name);
    QueryResult Query(const std::string& sql);

    // For mysql_real_escape_string; null without a connection.
    MYSQL* connection() const { return nSocket.get(); }
    const std::string& databaseName() const { return cDBName; }

private:
    bool connect();

    ConnectionHandle nSocket;
    std::string cDBName;
    bool lError = true;
    std::string host_, user_, password_;
    unsigned port_ = 3306;
};
