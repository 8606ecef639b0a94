#pragma once

#include "automation.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A spreadsheet application that keeps its one sheet in memory and writes down every
// call it receives, one line each, so that a test can read both the order of the calls
// and what they left in the sheet.
class RecordingAutomation : public AutomationConnector {
public:
    struct Sheet {
        std::map<std::pair<int, int>, AutoValue> values;
        std::set<std::pair<int, int>> bold;
        std::string fontName;
        AutoValue fontSize;
        std::pair<int, int> selected{0, 0};
        std::vector<int> fitted;
        bool visible = false;
        bool workbookAdded = false;
    };

    // Creation fails with this code when it is not 0.
    explicit RecordingAutomation(std::uint32_t failure = 0) : failure_(failure) {}

    AutomationCreation create(const std::string& className) override;

    std::vector<std::string> calls;
    // The calls made while the application showed the wait cursor.
    std::vector<std::string> callsUnderWaitCursor;
    Sheet sheet;

    void record(std::string call);

private:
    std::uint32_t failure_;
};

// The line that a value shows as in the calls: s"text", i12, d1.5, true, false, empty.
std::string describeValue(const AutoValue& value);
