#include "core/sheet/exceltarget.h"

#include "core/sheet/failurecode.h"

namespace {

using Object = std::shared_ptr<AutomationObject>;

Object member(AutomationObject& from, const std::string& name, const std::vector<AutomationValue>& arguments = {})
{
    return objectOf(from.get(name, arguments), name);
}

std::string rangeName(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    return columnLetters(firstColumn) + std::to_string(firstRow) + ":" + columnLetters(lastColumn) +
           std::to_string(lastRow);
}

// Excel reads a text that arrives in a cell as if typed there, "0012" as 12 and "1-2" as a
// date, unless the cell is formatted as text first.
constexpr const char* kTextFormat = "@";

ValueTable::Cell tableCell(const SheetValue& value)
{
    switch (value.kind) {
    case SheetValue::Kind::WholeNumber:
        return value.whole;
    case SheetValue::Kind::Number:
        return value.number;
    case SheetValue::Kind::Text:
        return std::string(value.text);
    case SheetValue::Kind::Empty:
        break;
    }
    return std::monostate();
}

Outcome<std::unique_ptr<SheetTarget>, SheetFailure> notAvailable(std::uint32_t code)
{
    return Outcome<std::unique_ptr<SheetTarget>, SheetFailure>::failure(
        {SheetFailure::Kind::NoSpreadsheet, {}, hresultName(code), std::nullopt, {}});
}

class ExcelTarget : public SheetTarget {
public:
    ExcelTarget(std::unique_ptr<AutomationApartment> apartment, Object application, int blockRows)
        : apartment_(std::move(apartment)),
          application_(std::move(application)),
          blockRows_(blockRows)
    {}

    // A call that Excel rejects is no failure of the export's own: it is thrown, and
    // ends in the error report.
    Outcome<void, SheetFailure> startWorkbook(const WorkbookStart& start) override
    {
        start_ = start;
        workbook_ = member(*member(*application_, "Workbooks"), "Add");
        sheet_ = member(*application_, "ActiveSheet");
        const Object font = member(*member(*sheet_, "Cells"), "Font");
        font->put("Name", start.fontName);
        font->put("Size", static_cast<std::int32_t>(start.fontSize));
        return {};
    }

    Outcome<void, SheetFailure> writeHeaderRow(std::span<const std::string> texts) override
    {
        auto header = std::make_shared<ValueTable>();
        header->rows = 1;
        header->columns = static_cast<int>(texts.size());
        for (const std::string& text : texts)
            header->cells.emplace_back(text.empty() ? ValueTable::Cell() : ValueTable::Cell(text));
        const Object range = member(*sheet_, "Range", {rangeName(kHeaderRow, kHeaderRow, 1, start_.columns())});
        range->put("NumberFormat", std::string(kTextFormat));
        range->put("Value", std::shared_ptr<const ValueTable>(std::move(header)));
        apartment_->pump();
        member(*range, "Font")->put("Bold", true);
        return {};
    }

    Outcome<void, SheetFailure> writeDataRow(std::span<const SheetValue> values) override
    {
        if (!block_) {
            block_ = std::make_shared<ValueTable>();
            block_->columns = start_.columns();
            block_->cells.reserve(static_cast<std::size_t>(blockRows_ * start_.columns()));
        }
        for (const SheetValue& value : values)
            block_->cells.push_back(tableCell(value));
        if (++block_->rows == blockRows_)
            writeBlock();
        return {};
    }

    Outcome<void, SheetFailure> fitColumns() override
    {
        writeBlock();
        for (int j = 1; j <= start_.columns(); ++j)
            member(*sheet_, "Columns", {static_cast<std::int32_t>(j)})->get("AutoFit");
        return {};
    }

    Outcome<void, SheetFailure> finishTitleCell() override
    {
        const Object a1 = member(*sheet_, "Cells", {std::int32_t(kTitleRow), std::int32_t(1)});
        a1->put("Value", std::string());
        member(*a1, "Font")->put("Bold", true);
        a1->get("Select");
        return {};
    }

    Outcome<void, SheetFailure> save() override { return {}; }

    Outcome<void, SheetFailure> show() override
    {
        application_->put("Visible", true);
        // Excel goes on under the user's control; we keep nothing of it.
        sheet_.reset();
        workbook_.reset();
        application_.reset();
        return {};
    }

    // No invisible Excel stays behind: the workbook goes unsaved and the application
    // that the export started ends. Excel's objects answer on this thread alone, so a
    // cancel from another waits for the block on its way, and for this.
    void abandon() override
    {
        if (workbook_)
            workbook_->get("Close", {false});
        if (application_)
            application_->get("Quit");
        sheet_.reset();
        workbook_.reset();
        application_.reset();
    }

private:
    void writeBlock()
    {
        if (!block_ || block_->rows == 0)
            return;
        const int first = nextRow_;
        nextRow_ += block_->rows;
        // Each run of neighbouring text columns is one range; a text in another column,
        // a measurement that came as text, takes one for each run of rows.
        const std::vector<bool>& texts = start_.textColumns;
        const int columns = start_.columns();
        for (int j = 0; j < columns;) {
            if (!texts[static_cast<std::size_t>(j)]) {
                ++j;
                continue;
            }
            const int runStart = j;
            while (j < columns && texts[static_cast<std::size_t>(j)])
                ++j;
            formatAsText(rangeName(first, nextRow_ - 1, runStart + 1, j));
        }
        const auto holdsText = [this, columns](int r, int j) {
            return std::holds_alternative<std::string>(block_->cells[static_cast<std::size_t>(r * columns + j)]);
        };
        for (int j = 0; j < columns; ++j) {
            if (texts[static_cast<std::size_t>(j)])
                continue;
            for (int r = 0; r < block_->rows;) {
                if (!holdsText(r, j)) {
                    ++r;
                    continue;
                }
                const int runStart = r;
                while (r < block_->rows && holdsText(r, j))
                    ++r;
                formatAsText(rangeName(first + runStart, first + r - 1, j + 1, j + 1));
            }
        }
        const Object range = member(*sheet_, "Range", {rangeName(first, nextRow_ - 1, 1, start_.columns())});
        range->put("Value", std::shared_ptr<const ValueTable>(std::move(block_)));
        block_.reset();
        apartment_->pump();
    }

    void formatAsText(const std::string& range)
    {
        member(*sheet_, "Range", {range})->put("NumberFormat", std::string(kTextFormat));
    }

    // Left after every object below has gone.
    std::unique_ptr<AutomationApartment> apartment_;
    Object application_;
    Object workbook_;
    Object sheet_;
    WorkbookStart start_;
    int blockRows_;
    std::shared_ptr<ValueTable> block_;
    int nextRow_ = kFirstDataRow;
};

}  // namespace

std::string columnLetters(int column)
{
    std::string letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters;
}

ExcelOpener::ExcelOpener(std::shared_ptr<AutomationConnector> connector, int blockRows)
    : connector_(std::move(connector)),
      blockRows_(blockRows)
{}

Outcome<std::unique_ptr<SheetTarget>, SheetFailure> ExcelOpener::open()
{
    auto apartment = connector_->enterApartment();
    if (!apartment)
        return notAvailable(apartment.error());
    auto created = connector_->create(kSpreadsheetClass);
    if (!created)
        return notAvailable(created.error());
    return std::unique_ptr<SheetTarget>(
        std::make_unique<ExcelTarget>(std::move(*apartment), std::move(*created), blockRows_));
}
