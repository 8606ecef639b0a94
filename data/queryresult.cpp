#include "dbsession.h"

const std::vector<ColumnDescriptor>& QueryResult::columns() const
{
    static const std::vector<ColumnDescriptor> none;
    return aFieldStruct ? *aFieldStruct : none;
}

std::optional<ResultRow> QueryResult::GetRow()
{
    if (!nResultHandle)
        return std::nullopt;
    position(nCurRow);

    std::vector<std::string_view> fields(nNumFields);
    if (rawRow_) {
        // Only a row that is read needs its lengths; a Skip goes without them.
        const unsigned long* lengths = mysql_fetch_lengths(nResultHandle->result.get());
        for (unsigned i = 0; i < nNumFields; ++i)
            if (rawRow_[i])
                fields[i] = std::string_view(rawRow_[i], lengths[i]);
    }
    // The row shares the stored result that holds its bytes, through its column names.
    return ResultRow(std::shared_ptr<const ColumnNames>(nResultHandle, &nResultHandle->names), std::move(fields));
}

void QueryResult::Skip()
{
    if (!nResultHandle)
        return;
    position(std::min<long long>(nCurRow + 1, static_cast<long long>(nNumRows) + 1));
}

void QueryResult::position(long long row)
{
    if (!nResultHandle)
        return;
    const auto rows = static_cast<long long>(nNumRows);
    if (row < 1 || row > rows) {
        nCurRow = rows + 1;
        lEof = true;
        rawRow_ = nullptr;
        return;
    }
    seekTo(row);
    nCurRow = row;
    lEof = false;
    MYSQL_RES* result = nResultHandle->result.get();
    fetchedRow_ = row;
    fetchedOffset_ = mysql_row_tell(result);
    rawRow_ = mysql_fetch_row(result);
}

// mysql_data_seek walks the stored rows from the first one each time, which would
// make reading a result row by row quadratic. The rows a cursor asks for are almost
// always the one just fetched (GetRow after Skip) or the next one.
void QueryResult::seekTo(long long row)
{
    MYSQL_RES* result = nResultHandle->result.get();
    if (fetchedOffset_ && row == fetchedRow_)
        mysql_row_seek(result, fetchedOffset_);
    else if (!(fetchedOffset_ && row == fetchedRow_ + 1))
        mysql_data_seek(result, static_cast<unsigned long long>(row - 1));
}
