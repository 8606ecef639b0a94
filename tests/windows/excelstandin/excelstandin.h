#pragma once

// A stand-in for Excel's automation protocol, for the Windows tests of the Excel export.
// It is not a spreadsheet: it keeps no cells, computes nothing and cannot be looked at.
// It is an in-process COM server whose one class plays "Excel.Application" and answers,
// through IDispatch (GetIDsOfNames, then Invoke), exactly the members the export uses,
// so that a test sees what crossed the COM boundary, in which order and as which
// VARIANT types: the things a recording double behind AutomationObject cannot show.
//
// Members, by object (names are matched without regard to case):
//   Application  Workbooks (read), ActiveSheet (read), Visible (assigned, BOOL)
//   Workbooks    Add (called)
//   Sheet        Cells (read: no arguments, the whole sheet; or I4 row, I4 column),
//                Range (read: BSTR "A1" or "A1:B2"), Columns (read: I4 from 1)
//   Range        Font (read), Value (assigned: EMPTY, I4, R8, BSTR, BOOL, or a
//                VT_ARRAY|VT_VARIANT table of two dimensions, rows then columns, both
//                counted from 1), NumberFormat (assigned, BSTR), Select (called)
//   Font         Name (assigned, BSTR), Size (assigned, I4 or R8), Bold (assigned, BOOL)
//   Column       AutoFit (called)
// A read must come with DISPATCH_PROPERTYGET, a call with DISPATCH_METHOD and an
// assignment with DISPATCH_PROPERTYPUT and DISPID_PROPERTYPUT as its one named argument,
// else the member is not found. Other names are DISP_E_UNKNOWNNAME; a wrong number of
// arguments is DISP_E_BADPARAMCOUNT, a wrong VARIANT type DISP_E_TYPEMISMATCH. Excel
// itself converts between types; the stand-in does not, so that a test sees the types
// the program sends. A Range address it cannot read is DISP_E_EXCEPTION with a
// description, which is how Excel reports one.
//
// The record. When ENSAYOS_EXCEL_STANDIN_RECORD names a file, every call is appended to
// it as it is answered: UTF-8, lines ending in "\n", one line a call:
//   create Application in APARTMENT     the class factory made an application object, on
//                                       a thread in an apartment of that kind (STA, MAINSTA
//                                       for the process's first single-threaded one, MTA,
//                                       NA, or none)
//   get OBJECT.MEMBER[ VALUE...]        a read or a call; its arguments in the order the
//                                       caller wrote them (IDispatch hands them over
//                                       last to first)
//   ... -> OBJECT                       added when it answered with an object
//   put OBJECT.MEMBER VALUE             an assignment
//   cell ROW COLUMN VALUE[ format "F"]  after a put of a table, one line per element, row
//                                       by row, by sheet row and column (from the
//                                       range's top left cell), read with
//                                       SafeArrayGetElement as Excel reads them; with the
//                                       number format the cell had when the value came,
//                                       when one was assigned to a range holding it since
//                                       the application was made (the last one counts).
//                                       Excel reads a BSTR into a cell formatted "@" as
//                                       that text, into any other as if typed there: "0012"
//                                       as 12, "1-2" as a date, "=A1" as a formula
//   refused CODE                        the call of the line before was refused, CODE the
//                                       SDK name of the HRESULT (or 0x and hex digits)
//   unknown OBJECT.NAME                 GetIDsOfNames was asked for a name it lacks
//   unhandled message                   before the call of the next line: the message the
//                                       stand-in posted to the application's thread at the
//                                       last table is still waiting there, unhandled
//   release OBJECT[ WHERE]              the last reference to an object went; WHERE is
//                                       " on another thread" than the one that made it, or
//                                       " outside its apartment" when that thread has left
//                                       its apartment already
// OBJECT is Application, Workbooks, Workbook, Sheet, Cells (the whole sheet),
// Range(ADDRESS) with the address as given (Range(A1) for Cells(1, 1)), Columns(N), or
// the range's name followed by ".Font".
// VALUE is the VARIANT type without "VT_" and, for the types the export sends, its value:
//   EMPTY   I4 12345   R8 1234.5 (the shortest text that reads back as the same double)
//   BSTR "text" (with \" \\ \n \r \t, and \xNN for other control characters)
//   BOOL true | BOOL false (VARIANT_TRUE and VARIANT_FALSE; any other value as a number)
//   ARRAY 3x16 (element VARIANT, two dimensions counted from 1, rows x columns; other
//   shapes as ARRAY [OF TYPE] with each dimension as a count or as LOW..HIGH)
// Any other type is its name alone (I2, DATE, BYREF VARIANT, ...).
//
// A call from another thread than the one that made the object is refused with
// RPC_E_WRONG_THREAD, as COM's proxy refuses it. When ENSAYOS_EXCEL_STANDIN_BLOCK_MS
// holds a number, each table's assignment takes that many milliseconds, as in a real Excel.

#include <windows.h>

// The class registered as Excel.Application while a test runs.
// {CDAB417D-9E22-43C7-8DD5-46BD3024A8FA}
inline constexpr CLSID kExcelStandinClass = {
    0xcdab417d, 0x9e22, 0x43c7, {0x8d, 0xd5, 0x46, 0xbd, 0x30, 0x24, 0xa8, 0xfa}};

inline constexpr const wchar_t* kExcelStandinRecordVariable = L"ENSAYOS_EXCEL_STANDIN_RECORD";
inline constexpr const wchar_t* kExcelStandinBlockVariable = L"ENSAYOS_EXCEL_STANDIN_BLOCK_MS";
