// The COM server of excelstandin.h: a stand-in for Excel's automation protocol that
// writes down what it is sent. It holds no sheet; every object it hands out knows only
// its own name and, for a range, where its top left cell is.

#include "tests/windows/excelstandin/excelstandin.h"

#include <oleauto.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// These counts keep the DLL loaded: objects not yet destroyed, references to the class factory,
// and locks taken through LockServer. DllCanUnloadNow agrees to unloading when all are zero.
std::atomic<long> liveObjects{0};
std::atomic<long> factoryReferences{0};
std::atomic<long> serverLocks{0};

// The apartment the application was made in, as COM calls its kind.
std::string apartmentKind()
{
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    if (FAILED(CoGetApartmentType(&type, &qualifier)))
        return "none";
    switch (type) {
    case APTTYPE_STA:
        return "STA";
    case APTTYPE_MAINSTA:
        return "MAINSTA";
    case APTTYPE_MTA:
        return "MTA";
    case APTTYPE_NA:
        return "NA";
    default:
        return "APTTYPE " + std::to_string(static_cast<int>(type));
    }
}

// A message posted to the apartment's thread after each table, to a window of the
// stand-in's own there: a client that handles its apartment's messages has handled it
// before its next call.
constexpr UINT kPing = WM_APP + 1;
const wchar_t kPingClass[] = L"EnsayosExcelStandinPing";
HWND pingWindow = nullptr;
std::atomic<bool> pingWaiting{false};

LRESULT CALLBACK pingProcedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == kPing) {
        pingWaiting = false;
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

void makePingWindow()
{
    static const bool registered = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = pingProcedure;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = kPingClass;
        return RegisterClassW(&type) != 0;
    }();
    if (registered && !pingWindow)
        pingWindow = CreateWindowExW(0, kPingClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    pingWaiting = false;
}

void ping()
{
    if (pingWindow && PostMessageW(pingWindow, kPing, 0, 0))
        pingWaiting = true;
}

// How long each table takes to arrive, as it does in a real Excel: ENSAYOS_EXCEL_STANDIN_BLOCK_MS.
DWORD blockMilliseconds()
{
    wchar_t text[16];
    const DWORD length = GetEnvironmentVariableW(kExcelStandinBlockVariable, text, 16);
    return length > 0 && length < 16 ? static_cast<DWORD>(_wtoi(text)) : 0;
}

std::string utf8(const wchar_t* text, int length)
{
    // Zero has to be caught here because the conversion treats an empty input as an error, and a
    // negative length would mean text up to a NUL.
    if (length <= 0)
        return {};
    // The first call has no output buffer and returns the number of bytes needed; the second one
    // fills a string of that size.
    std::string out(
        static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    return out;
}

// Reads up to the first NUL, and gives an empty text for a null pointer.
std::string utf8(const wchar_t* text) { return text ? utf8(text, static_cast<int>(wcslen(text))) : std::string(); }

std::string bstrUtf8(BSTR text)
{
    // A BSTR carries its length, and a text may hold a NUL before its end.
    return utf8(text, text ? static_cast<int>(SysStringLen(text)) : 0);
}

// The file is opened for every call and closed again, so that a test reads a complete
// record while the server is still loaded, and a test that changes the variable between
// runs gets a record of its own.
void record(const std::string& lines)
{
    wchar_t small[MAX_PATH];
    // On success this is the length without the closing NUL; when the buffer is too small it is
    // the size needed, NUL included. Hence the comparison with MAX_PATH below.
    DWORD length = GetEnvironmentVariableW(kExcelStandinRecordVariable, small, MAX_PATH);
    // With the variable unset or empty nothing is recorded, and the server answers its calls just
    // the same.
    if (length == 0)
        return;
    std::wstring path;
    if (length < MAX_PATH) {
        path.assign(small, length);
    } else {
        path.resize(length);
        length = GetEnvironmentVariableW(kExcelStandinRecordVariable, path.data(), length);
        // The second call returns the length without the NUL, so this cuts the spare character off
        // the path.
        path.resize(length);
    }
    // Append access puts each write at the end of the file, OPEN_ALWAYS makes the file when there
    // is none, and the sharing flags let a test read or delete it meanwhile.
    const HANDLE file =
        CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A record that cannot be opened is dropped silently: the caller's COM call does not fail
    // because of it.
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    CloseHandle(file);
}

// Keeps a text on one line of the record and makes its end unmistakable: a"b followed by a line
// feed is written as "a\"b\n".
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char ch : text) {
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Without the cast, the bytes of UTF-8 letters such as ñ would be negative where char
            // is signed, and would be written as control characters.
            if (static_cast<unsigned char>(ch) < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(ch));
                out += hex;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

// With no precision given, to_chars writes the shortest text that reads back as the same number,
// whatever the locale: 0.1 stays 0.1 and 2.0 becomes 2.
std::string shortest(double n)
{
    char text[64];
    const auto end = std::to_chars(std::begin(text), std::end(text), n).ptr;
    return std::string(text, end);
}

std::string typeName(VARTYPE type)
{
    static constexpr std::pair<VARTYPE, const char*> kNames[] = {
        {VT_EMPTY, "EMPTY"},     {VT_NULL, "NULL"},
        {VT_I2, "I2"},           {VT_I4, "I4"},
        {VT_R4, "R4"},           {VT_R8, "R8"},
        {VT_CY, "CY"},           {VT_DATE, "DATE"},
        {VT_BSTR, "BSTR"},       {VT_DISPATCH, "DISPATCH"},
        {VT_ERROR, "ERROR"},     {VT_BOOL, "BOOL"},
        {VT_VARIANT, "VARIANT"}, {VT_UNKNOWN, "UNKNOWN"},
        {VT_DECIMAL, "DECIMAL"}, {VT_I1, "I1"},
        {VT_UI1, "UI1"},         {VT_UI2, "UI2"},
        {VT_UI4, "UI4"},         {VT_I8, "I8"},
        {VT_UI8, "UI8"},         {VT_INT, "INT"},
        {VT_UINT, "UINT"},
    };
    // The flag is named apart from the base type: VT_BYREF | VT_I4 gives "BYREF I4". A type that
    // is not in the table is written as its hexadecimal number.
    std::string name = (type & VT_BYREF) ? "BYREF " : "";
    const VARTYPE base = type & VT_TYPEMASK;
    for (const auto& [value, text] : kNames) {
        if (value == base)
            return name + text;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "VT 0x%04x", static_cast<unsigned>(base));
    return name + hex;
}

// Starts out as an empty range, so that a bound that cannot be read leaves loops from low to high
// with nothing to do.
struct Bounds {
    LONG low = 0;
    LONG high = -1;
};

// SAFEARRAY counts its dimensions from 1, not from 0.
Bounds boundsOf(SAFEARRAY* array, UINT dimension)
{
    Bounds b;
    SafeArrayGetLBound(array, dimension, &b.low);
    SafeArrayGetUBound(array, dimension, &b.high);
    return b;
}

// The shape the export promises: elements VARIANT, rows by columns, both from 1.
bool isTable(const VARIANT& value)
{
    // The exact comparison of the type also refuses an array passed by reference, whose pointer
    // sits in another field of the VARIANT.
    if (value.vt != (VT_ARRAY | VT_VARIANT) || !value.parray || SafeArrayGetDim(value.parray) != 2)
        return false;
    return boundsOf(value.parray, 1).low == 1 && boundsOf(value.parray, 2).low == 1;
}

// A table of 1000 rows by 16 columns, both from 1, reads "ARRAY 1000x16". A dimension with another
// lower bound shows both ends, as in "ARRAY 0..4", and elements other than VARIANT are named:
// "ARRAY OF R8 5".
std::string describeArray(SAFEARRAY* array, VARTYPE elements)
{
    std::string text = "ARRAY ";
    if (elements != VT_VARIANT)
        text += "OF " + typeName(elements) + " ";
    if (!array)
        return text + "NULL";
    const UINT dimensions = SafeArrayGetDim(array);
    for (UINT d = 1; d <= dimensions; ++d) {
        const Bounds b = boundsOf(array, d);
        text += d > 1 ? "x" : "";
        text += b.low == 1 ? std::to_string(b.high) : std::to_string(b.low) + ".." + std::to_string(b.high);
    }
    return text;
}

std::string describe(const VARIANT& value)
{
    // An array by reference does not have its pointer in parray, so it goes on to the switch and
    // is recorded by type name alone.
    if ((value.vt & VT_ARRAY) && !(value.vt & VT_BYREF))
        return describeArray(value.parray, value.vt & VT_TYPEMASK);
    switch (value.vt) {
    case VT_I4:
        return "I4 " + std::to_string(value.lVal);
    case VT_R8:
        return "R8 " + shortest(value.dblVal);
    case VT_BSTR:
        return "BSTR " + quoted(bstrUtf8(value.bstrVal));
    case VT_BOOL:
        // Automation's true is -1. A caller that puts in a plain 1 shows up as "BOOL 1", not as
        // true.
        if (value.boolVal == VARIANT_TRUE)
            return "BOOL true";
        if (value.boolVal == VARIANT_FALSE)
            return "BOOL false";
        return "BOOL " + std::to_string(value.boolVal);
    // The remaining types are recorded without their value.
    default:
        return typeName(value.vt);
    }
}

// Column letters have no zero, hence the minus one at each step. For 28, 27 % 26 = 1 gives B and
// 27 / 26 = 1 goes round again and gives A: "AB". 26 gives "Z" and ends.
std::string columnLetters(int column)
{
    std::string letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters;
}

// The limits of an .xlsx worksheet, whose last column is XFD. Addresses beyond them are refused.
constexpr int kSheetColumns = 16384;
constexpr int kSheetRows = 1048576;

struct CellAddress {
    int row = 0;
    int column = 0;
};

// "B12" or "b12"; nothing else ("$B$12", "R12C2" and names are Excel's, not the export's).
std::optional<CellAddress> cellAddress(std::string_view text)
{
    CellAddress cell;
    std::size_t i = 0;
    for (; i < text.size() && i < 3; ++i) {
        // Clearing this bit turns a small letter into its capital. A digit becomes a control code,
        // below A, and so ends the letters.
        const char ch = static_cast<char>(text[i] & ~0x20);
        if (ch < 'A' || ch > 'Z')
            break;
        // The reverse of columnLetters: for "AB", A gives 1, and then 1 x 26 + 2 = 28.
        cell.column = cell.column * 26 + (ch - 'A' + 1);
    }
    // Refuses an address without letters, one past the last column, and one with no row after the
    // letters.
    if (i == 0 || cell.column > kSheetColumns || i == text.size())
        return std::nullopt;
    const auto [end, failure] = std::from_chars(text.data() + i, text.data() + text.size(), cell.row);
    // The number has to reach the end of the text, so "B12x" fails. The zero check refuses "B012",
    // and the lower limit refuses "B-1", which from_chars reads as a negative row.
    if (failure != std::errc() || end != text.data() + text.size() || text[i] == '0' || cell.row < 1 ||
        cell.row > kSheetRows)
        return std::nullopt;
    return cell;
}

// The cells of a range, from its top left to its bottom right cell.
struct Area {
    // The whole sheet unless told otherwise, which is what Cells without arguments stands for.
    CellAddress first{1, 1};
    CellAddress last{kSheetRows, kSheetColumns};

    bool holds(CellAddress cell) const
    {
        return cell.row >= first.row && cell.row <= last.row && cell.column >= first.column &&
               cell.column <= last.column;
    }
};

// "A6:P1005" or "A1".
std::optional<Area> areaOf(std::string_view address)
{
    // Without a colon, find gives npos and the substr below takes the whole address, so a single
    // cell becomes an area with both corners the same.
    const std::size_t colon = address.find(':');
    const auto first = cellAddress(address.substr(0, colon));
    if (!first)
        return std::nullopt;
    if (colon == std::string_view::npos)
        return Area{*first, *first};
    const auto last = cellAddress(address.substr(colon + 1));
    // Corners in the wrong order are refused, not swapped: "B2:A1" is no area here.
    if (!last || last->row < first->row || last->column < first->column)
        return std::nullopt;
    return Area{*first, *last};
}

// The number formats given to ranges since the application was made, in order: what a
// cell's format is when its value arrives, for the record.
std::vector<std::pair<Area, std::string>> numberFormats;

std::optional<std::string> numberFormatOf(CellAddress cell)
{
    // From the newest to the oldest, because a later format replaces an earlier one where they
    // overlap. With "0.00" given to A1:C9 and then "@" to B2, cell B2 has "@" and A1 keeps "0.00".
    for (auto at = numberFormats.rbegin(); at != numberFormats.rend(); ++at)
        if (at->first.holds(cell))
            return at->second;
    return std::nullopt;
}

std::string codeName(HRESULT code)
{
    static constexpr std::pair<HRESULT, const char*> kNames[] = {
        {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
        {DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND"},
        {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
        {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
        {DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS"},
        {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
        {DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
        {DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {RPC_E_WRONG_THREAD, "RPC_E_WRONG_THREAD"},
    };
    for (const auto& [value, name] : kNames) {
        if (value == code)
            return name;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(code));
    return hex;
}

// COM objects end in their own Release, never by a delete through an interface pointer,
// so the interfaces' destructors need not be virtual.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

enum class Kind { Application, Workbooks, Workbook, Sheet, Range, Font, Column };
// How a client may use a member. carryOut checks it against the flags of the call: Read needs a
// property get, Call a method call, Assign a property put.
enum class Use { Read, Call, Assign };

// Counted from 1 because 0 is automation's default member and negative numbers have reserved
// meanings. The values need not match Excel's, as clients ask for them by name first.
enum : DISPID {
    kWorkbooks = 1,
    kActiveSheet,
    kVisible,
    kAdd,
    kCells,
    kRange,
    kColumns,
    kFont,
    kValue,
    kSelect,
    kName,
    kSize,
    kBold,
    kAutoFit,
    kClose,
    kQuit,
    kNumberFormat,
};

// One member of one kind of object. GetIDsOfNames searches the table by name and Invoke by number,
// both within the object's own kind, so Font is known on a range but not on a sheet.
struct Member {
    Kind kind;
    const wchar_t* name;
    DISPID id;
    Use use;
};

// A new member needs its row here and its case in carryOut, or in assign when it is a property to
// set. Without the case, the name is found but the call is refused.
constexpr Member kMembers[] = {
    {Kind::Application, L"Workbooks", kWorkbooks, Use::Read},
    {Kind::Application, L"ActiveSheet", kActiveSheet, Use::Read},
    {Kind::Application, L"Visible", kVisible, Use::Assign},
    {Kind::Workbooks, L"Add", kAdd, Use::Call},
    {Kind::Sheet, L"Cells", kCells, Use::Read},
    {Kind::Sheet, L"Range", kRange, Use::Read},
    {Kind::Sheet, L"Columns", kColumns, Use::Read},
    {Kind::Range, L"Font", kFont, Use::Read},
    {Kind::Range, L"Value", kValue, Use::Assign},
    {Kind::Range, L"NumberFormat", kNumberFormat, Use::Assign},
    {Kind::Range, L"Select", kSelect, Use::Call},
    {Kind::Font, L"Name", kName, Use::Assign},
    {Kind::Font, L"Size", kSize, Use::Assign},
    {Kind::Font, L"Bold", kBold, Use::Assign},
    {Kind::Column, L"AutoFit", kAutoFit, Use::Call},
    {Kind::Workbook, L"Close", kClose, Use::Call},
    {Kind::Application, L"Quit", kQuit, Use::Call},
};

// What one Invoke gives back besides its HRESULT: the object it answered with, the lines
// that follow its own, and for DISP_E_EXCEPTION the reason.
class Object;

// Filled by carryOut and used up by Invoke. The object comes with one reference, which passes to
// the caller through the result.
struct Answer {
    Object* object = nullptr;
    std::string cells;
    const wchar_t* exception = nullptr;
};

class Object final : public IDispatch {
public:
    // With one reference, the caller's.
    static Object* make(Kind kind, std::string name, Area area = {}) { return new Object(kind, std::move(name), area); }

    const std::string& name() const { return name_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            // Each pointer handed out counts as a reference, which the client gives back with
            // Release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const long left = --references_;
        if (left == 0) {
            std::string where;
            if (GetCurrentThreadId() != thread_)
                where = " on another thread";
            else if (apartmentKind() == "none")
                where = " outside its apartment";
            if (kind_ == Kind::Application && pingWindow && where.empty()) {
                DestroyWindow(pingWindow);
                pingWindow = nullptr;
            }
            record("release " + name_ + where + "\n");
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // No type information: every client binds late, by name.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return DISP_E_BADINDEX;
    }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (iid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        if (!names || !ids || count == 0)
            return E_INVALIDARG;
        // Names after the first would be parameter names; no member here takes any by name.
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        for (const Member& member : kMembers) {
            // Names are compared without regard to case, as usual in automation: "activesheet"
            // finds ActiveSheet.
            if (member.kind == kind_ && _wcsicmp(member.name, names[0]) == 0) {
                ids[0] = member.id;
                // With further names the call as a whole fails, although the first one got its
                // number; the rest stay DISPID_UNKNOWN.
                return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        }
        record("unknown " + name_ + "." + utf8(names[0]) + "\n");
        return DISP_E_UNKNOWNNAME;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argumentError) override
    {
        if (iid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        const Member* member = nullptr;
        for (const Member& m : kMembers) {
            if (m.kind == kind_ && m.id == id)
                member = &m;
        }
        if (!member)
            return DISP_E_MEMBERNOTFOUND;
        if (!parameters || (parameters->cArgs && !parameters->rgvarg) ||
            (parameters->cNamedArgs && !parameters->rgdispidNamedArgs))
            return E_INVALIDARG;

        const bool assignment = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
        std::string line = (assignment ? "put " : "get ") + name_ + "." + utf8(member->name);
        for (UINT i = parameters->cArgs; i-- > 0;)
            line += " " + describe(parameters->rgvarg[i]);
        // An object of a single-threaded apartment answers its own thread alone; through
        // COM's proxy any other gets this code.
        if (GetCurrentThreadId() != thread_) {
            record(line + "\nrefused " + codeName(RPC_E_WRONG_THREAD) + "\n");
            return RPC_E_WRONG_THREAD;
        }
        if (pingWaiting)
            record("unhandled message\n");

        if (result)
            VariantInit(result);
        Answer answer;
        const HRESULT outcome = carryOut(*member, flags, *parameters, result != nullptr, answer, argumentError);
        if (SUCCEEDED(outcome)) {
            if (answer.object) {
                line += " -> " + answer.object->name();
                result->vt = VT_DISPATCH;
                result->pdispVal = answer.object;
            }
            record(line + "\n" + answer.cells);
            return outcome;
        }
        record(line + "\nrefused " + codeName(outcome) + "\n");
        if (outcome == DISP_E_EXCEPTION && exception) {
            *exception = EXCEPINFO{};
            exception->bstrSource = SysAllocString(L"Excel stand-in");
            exception->bstrDescription = SysAllocString(answer.exception);
            exception->scode = E_INVALIDARG;
        }
        return outcome;
    }

private:
    Object(Kind kind, std::string name, Area area)
        : kind_(kind),
          name_(std::move(name)),
          area_(area),
          thread_(GetCurrentThreadId())
    {
        ++liveObjects;
    }
    ~Object() { --liveObjects; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Checks the kind of use first, then the number of arguments, then their types and ranges, and
    // only then answers. The first check that fails decides the code in the record.
    HRESULT carryOut(const Member& member, WORD flags, const DISPPARAMS& parameters, bool wantsResult, Answer& answer,
                     UINT* argumentError)
    {
        // The index counts in the order of rgvarg, last argument first, which is the order the
        // client expects it in.
        const auto mismatch = [argumentError](UINT index) {
            if (argumentError)
                *argumentError = index;
            return DISP_E_TYPEMISMATCH;
        };
        if (member.use == Use::Assign) {
            // A put by reference alone is refused; the properties here take plain values.
            if (!(flags & DISPATCH_PROPERTYPUT))
                return DISP_E_MEMBERNOTFOUND;
            // In a property put the new value travels as the one named argument, marked
            // DISPID_PROPERTYPUT.
            if (parameters.cNamedArgs != 1 || parameters.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                return DISP_E_PARAMNOTFOUND;
            if (parameters.cArgs != 1)
                return DISP_E_BADPARAMCOUNT;
            return assign(member.id, parameters.rgvarg[0], answer) ? S_OK : mismatch(0);
        }
        // Tests a single bit, because late-binding clients may send the method and property get
        // flags together when they cannot tell which one applies.
        if (!(flags & (member.use == Use::Read ? DISPATCH_PROPERTYGET : DISPATCH_METHOD)))
            return DISP_E_MEMBERNOTFOUND;
        if (parameters.cNamedArgs != 0)
            return DISP_E_NONAMEDARGS;

        // Arguments in the caller's order.
        const UINT count = parameters.cArgs;
        // With two arguments, argument(0) is rgvarg[1] and argument(1) is rgvarg[0].
        const auto argument = [&parameters, count](UINT i) -> const VARIANT& {
            return parameters.rgvarg[count - 1 - i];
        };
        // A call whose result nobody wants still succeeds; it merely makes no object.
        const auto give = [&answer, wantsResult](Kind kind, std::string name, Area area = {}) {
            if (wantsResult)
                answer.object = make(kind, std::move(name), area);
            return S_OK;
        };

        switch (member.id) {
        case kWorkbooks:
            return count == 0 ? give(Kind::Workbooks, "Workbooks") : DISP_E_BADPARAMCOUNT;
        case kActiveSheet:
            return count == 0 ? give(Kind::Sheet, "Sheet") : DISP_E_BADPARAMCOUNT;
        case kAdd:
            return count == 0 ? give(Kind::Workbook, "Workbook") : DISP_E_BADPARAMCOUNT;
        case kCells: {
            if (count == 0)
                return give(Kind::Range, "Cells");
            if (count != 2)
                return DISP_E_BADPARAMCOUNT;
            for (UINT i = 0; i < 2; ++i) {
                // Turned back into an index of rgvarg: a wrong column, i = 1 of 2, is reported as
                // 0.
                if (argument(i).vt != VT_I4)
                    return mismatch(count - 1 - i);
            }
            const CellAddress cell{static_cast<int>(argument(0).lVal), static_cast<int>(argument(1).lVal)};
            // Checked before the name is built, since columnLetters gives an empty text for a
            // column below 1.
            if (cell.row < 1 || cell.row > kSheetRows || cell.column < 1 || cell.column > kSheetColumns) {
                answer.exception = L"Cells: no such cell";
                return DISP_E_EXCEPTION;
            }
            return give(Kind::Range, "Range(" + columnLetters(cell.column) + std::to_string(cell.row) + ")",
                        Area{cell, cell});
        }
        case kRange: {
            if (count != 1)
                return DISP_E_BADPARAMCOUNT;
            if (argument(0).vt != VT_BSTR)
                return mismatch(0);
            const std::string address = bstrUtf8(argument(0).bstrVal);
            const auto area = areaOf(address);
            if (!area) {
                answer.exception = L"Range: not an A1-style address";
                return DISP_E_EXCEPTION;
            }
            // The name keeps the address as the client wrote it, small letters included, while the
            // area holds the numbers read from it.
            return give(Kind::Range, "Range(" + address + ")", *area);
        }
        case kColumns:
            if (count != 1)
                return DISP_E_BADPARAMCOUNT;
            if (argument(0).vt != VT_I4)
                return mismatch(0);
            if (argument(0).lVal < 1 || argument(0).lVal > kSheetColumns) {
                answer.exception = L"Columns: no such column";
                return DISP_E_EXCEPTION;
            }
            return give(Kind::Column, "Columns(" + std::to_string(argument(0).lVal) + ")");
        case kFont:
            // The name grows by a step, so that a later line tells whose font it was: "put
            // Range(B6).Font.Bold BOOL true".
            return count == 0 ? give(Kind::Font, name_ + ".Font", area_) : DISP_E_BADPARAMCOUNT;
        case kSelect:
        case kAutoFit:
        case kQuit:
            // These have no effect beyond their line in the record. Quit destroys nothing: the
            // objects live until the client releases them.
            return count == 0 ? S_OK : DISP_E_BADPARAMCOUNT;
        case kClose:
            // Close(SaveChanges): the export never saves what it gives up.
            if (count > 1)
                return DISP_E_BADPARAMCOUNT;
            // The argument may be left out, but when given it has to be a boolean.
            return count == 0 || argument(0).vt == VT_BOOL ? S_OK : mismatch(0);
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    // Whether the value is of a type the member takes; a table leaves its elements in
    // `answer.cells`.
    bool assign(DISPID id, const VARIANT& value, Answer& answer) const
    {
        switch (id) {
        case kNumberFormat:
            if (value.vt != VT_BSTR)
                return false;
            numberFormats.emplace_back(area_, bstrUtf8(value.bstrVal));
            return true;
        case kVisible:
        case kBold:
            return value.vt == VT_BOOL;
        case kName:
            return value.vt == VT_BSTR;
        case kSize:
            return value.vt == VT_I4 || value.vt == VT_R8;
        case kValue:
            if (value.vt & VT_ARRAY) {
                if (!isTable(value))
                    return false;
                answer.cells = tableCells(value.parray);
                Sleep(blockMilliseconds());
                ping();
                return true;
            }
            return value.vt == VT_EMPTY || value.vt == VT_I4 || value.vt == VT_R8 || value.vt == VT_BSTR ||
                   value.vt == VT_BOOL;
        default:
            return false;
        }
    }

    // Writes one line for each element, row by row, with its place on the sheet. In a range from
    // A6, element (3, 2) of a table from 1 lands in row 6 + 3 - 1 = 8 and column 1 + 2 - 1 = 2:
    // "cell 8 2 R8 1.5", followed by the format if one was given.
    std::string tableCells(SAFEARRAY* table) const
    {
        const Bounds rows = boundsOf(table, 1);
        const Bounds columns = boundsOf(table, 2);
        std::string lines;
        for (LONG r = rows.low; r <= rows.high; ++r) {
            for (LONG c = columns.low; c <= columns.high; ++c) {
                LONG index[2] = {r, c};
                VARIANT element;
                VariantInit(&element);
                const HRESULT read = SafeArrayGetElement(table, index, &element);
                const CellAddress cell{area_.first.row + static_cast<int>(r - rows.low),
                                       area_.first.column + static_cast<int>(c - columns.low)};
                // Looked up now, while the value arrives: a format given to the cell afterwards
                // does not appear on this line.
                const std::optional<std::string> format = numberFormatOf(cell);
                lines += "cell " + std::to_string(cell.row) + " " + std::to_string(cell.column) + " " +
                         (SUCCEEDED(read) ? describe(element) : "unreadable " + codeName(read)) +
                         (format ? " format " + quoted(*format) : std::string()) + "\n";
                // The element was read as a copy, and its text would leak without this.
                VariantClear(&element);
            }
        }
        return lines;
    }

    std::atomic<long> references_{1};
    Kind kind_;
    std::string name_;
    Area area_;
    DWORD thread_;
};

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    // The factory lives as long as the DLL; its references only keep the DLL loaded.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++factoryReferences); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--factoryReferences); }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        Object* application = Object::make(Kind::Application, "Application");
        numberFormats.clear();
        makePingWindow();
        record("create Application in " + apartmentKind() + "\n");
        const HRESULT outcome = application->QueryInterface(iid, object);
        application->Release();
        return outcome;
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        // Each lock has to be matched by an unlock, or the DLL stays loaded.
        serverLocks += lock ? 1 : -1;
        return S_OK;
    }
};

Factory factory;

}  // namespace

STDAPI DllGetClassObject(REFCLSID id, REFIID iid, LPVOID* object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The DLL serves this one class; COM asks here for the factory before it can create anything.
    if (id != kExcelStandinClass)
        return CLASS_E_CLASSNOTAVAILABLE;
    // On success this takes a reference on the factory, which by itself keeps the DLL loaded until
    // the client gives it back.
    return factory.QueryInterface(iid, object);
}

// Unloading while a count is above zero would take the code away from under objects a client still
// holds.
STDAPI DllCanUnloadNow() { return liveObjects == 0 && factoryReferences == 0 && serverLocks == 0 ? S_OK : S_FALSE; }
