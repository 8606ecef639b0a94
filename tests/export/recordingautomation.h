#pragma once

#include "core/sheet/automation.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A spreadsheet application for the Excel target that keeps its one sheet in memory and
// writes down every call it receives, one line each, so that a test reads both the
// order of the calls and what they left in the sheet. Cell values are kept as they
// arrive: "i12" a 32-bit integer, "d1.5" a double, "s\"text\"" a text.
class RecordingAutomation : public AutomationConnector {
public:
    struct Sheet {
        std::map<std::pair<int, int>, std::string> values;  // (row, column) from 1
        std::map<std::pair<int, int>, std::string> numberFormats;
        // Cells that received a text while not formatted as text ("@"): Excel reads such a
        // text as if typed there, "0012" as the number 12.
        std::set<std::pair<int, int>> textsReadAsTyped;
        std::set<std::pair<int, int>> bold;
        std::string fontName;
        std::string fontSize;
        std::pair<int, int> selected{0, 0};
        std::vector<int> fitted;
        bool visible = false;
    };

    // Where the calls were made: the thread that entered the apartment, and the number of
    // calls recorded when it left it.
    struct Apartment {
        std::optional<std::thread::id> thread;
        std::optional<std::size_t> leftAfter;
    };

    // Creation fails with this code when it is not 0.
    explicit RecordingAutomation(std::uint32_t failure = 0) : failure_(failure) {}

    Outcome<std::unique_ptr<AutomationApartment>, std::uint32_t> enterApartment() override;
    Outcome<std::shared_ptr<AutomationObject>, std::uint32_t> create(const std::string& className) override;

    std::vector<std::string> calls;
    // The thread of each call, in the same order.
    std::vector<std::thread::id> callThreads;
    Apartment apartment;
    // The calls made while the application showed the wait cursor.
    std::vector<std::string> callsUnderBusyCursor;
    Sheet sheet;
    // The member whose use fails, as a spreadsheet that the user closed meanwhile would.
    std::string failingMember;
    // Each assignment of a block of rows takes this long, as it does in a real Excel.
    int blockMilliseconds = 0;

    void record(std::string call);

private:
    std::uint32_t failure_;
};

std::string describeValue(const AutomationValue& value);
