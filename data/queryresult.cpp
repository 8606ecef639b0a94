#include "data/queryresult.h"

#include "data/storedresult_p.h"

std::optional<ResultRow> QueryResult::GetRow()
{
    if (!stored_)
        return std::nullopt;
    position(currentRow_);

    std::vector<std::string_view> fields(stored_->columns->size());
    if (const MYSQL_ROW raw = stored_->fetched) {
        // Only a row that is read needs its lengths; a Skip goes without them.
        const unsigned long* lengths = mysql_fetch_lengths(stored_->result.get());
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (raw[i])
                fields[i] = std::string_view(raw[i], lengths[i]);
    }
    return ResultRow(stored_, stored_->columns, std::move(fields));
}

void QueryResult::Skip()
{
    if (!stored_)
        return;
    position(std::min<long long>(currentRow_ + 1, static_cast<long long>(rowCount_) + 1));
}

// mysql_data_seek walks the stored rows from the first one each time, which would make
// reading a result row by row quadratic. The rows a cursor asks for are almost always
// the one just fetched (GetRow after Skip) or the next one.
void QueryResult::position(long long row)
{
    StoredResult& s = *stored_;
    const auto rows = static_cast<long long>(rowCount_);
    if (row < 1 || row > rows) {
        currentRow_ = rows + 1;
        eof_ = true;
        s.fetched = nullptr;
        return;
    }
    MYSQL_RES* result = s.result.get();
    if (s.fetchedOffset && row == s.fetchedRow)
        mysql_row_seek(result, s.fetchedOffset);
    else if (!(s.fetchedOffset && row == s.fetchedRow + 1))
        mysql_data_seek(result, static_cast<unsigned long long>(row - 1));
    currentRow_ = row;
    eof_ = false;
    s.fetchedRow = row;
    s.fetchedOffset = mysql_row_tell(result);
    s.fetched = mysql_fetch_row(result);
}
