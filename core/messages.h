#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct OpeningFailure;
struct PasswordFailure;
struct SettingsFailure;
struct SearchFailure;
struct SessionFailure;
struct SheetFailure;

// What the user is told, in Spanish, of what the core's use cases report: their failures'
// kinds and facts in words, their progress, the sheet's row limit. The window shows these
// texts in its boxes and its progress window, the command line writes them. After them,
// the front ends' own failures and results, which only one of them tells; the settings
// files' own messages stay with them in common, which machinesettings.exe shares.

// Settings that could not be read, or the password that could not be had: the settings
// files' own message, or the password's; for a failure of the keyring, what it was asked
// and the other way of giving the password.
std::string settingsFailureText(const SettingsFailure& failure);
std::string passwordFailureText(const PasswordFailure& failure);

// A failed statement: a lost link or a malformed reply as a lost connection (the next
// search connects again), any other failure with what was being read and the server's
// answer. A cancel is nothing to tell: whoever cancelled says what it ended.
std::string queryFailureText(const char* whatWasRead, const SessionFailure& failure);

// Start-up's texts of a session that could not be opened, in their order: two when no
// server answered (the second with why), one for a database that could not be selected,
// one for a catalogue that could not be read.
std::vector<std::string> openingFailureTexts(const OpeningFailure& failure);
std::vector<std::string> noServerTexts(const std::string& why);
// A connect that failed: the two texts of no server, or what to do about a Kerberos logon
// the server would not take.
std::vector<std::string> connectFailureTexts(const SessionFailure& failure);
// A Kerberos logon that a server would not take (SessionFailure::Kind::SignOn): why, and
// what the user or IT can do about it.
std::string signOnFailureText(const SessionFailure& failure);
std::string noDatabaseText();
std::string catalogueFailureText(const SessionFailure& failure);

// A search that found nothing to show: the wrong access code, or a statement's failure.
std::string searchFailureText(const SearchFailure& failure);

// A workbook that could not be begun, written or handed over: what the command line
// says, and what the window says between the brackets of its not-available message when
// the workbook could not be begun.
std::string sheetFailureText(const SheetFailure& failure);
// The window's message of a workbook that could not be begun.
std::string notAvailableText(const SheetFailure& failure);

// The progress of a search, of rows read so far, and of the copy into the sheet.
std::string readingText(long long rows);
std::string copyingText(int written, int rows);

// What a sheet that holds only part of the rows says: how many went and how many not.
std::string rowLimitMessage(int mostDataRows, int copied, int leftOut);

// The command line's options that do not make a request, most with a pointer to --help.
std::string unknownOptionText(const std::string& option);
std::string extraArgumentText(const std::string& argument);
std::string oneCommandOnlyText();
std::string givenTwiceText(const std::string& option);
std::string missingConfigFileText();
std::string searchWithoutExportText();
std::string missingWorkbookNameText();
std::string missingAssayText();
std::string notADateText(const std::string& option);
std::string unknownOrderText();
// Days whose first comes after their last, by which of them the line gave (the other is
// the window's default), each as YYYY-MM-DD.
enum class DaysGiven { Both, FirstOnly, LastOnly };
std::string reversedDaysText(DaysGiven given, const std::string& first, const std::string& last);

// What a secret line of standard input holds: the access code, or the server's password.
enum class SecretLine { AccessCode, Password };
// What the terminal asks for such a line, and the refusal of one longer than
// `longestLine` bytes.
std::string secretPrompt(SecretLine what);
std::string secretTooLongText(SecretLine what, std::size_t longestLine);

// --export's own progress and ends: a workbook named by a folder, an assay the catalogue
// does not have, the rows being written, and an interruption that wrote nothing.
std::string connectingText();
std::string workbookIsFolderText(const std::string& file);
std::string unknownAssayText(const std::string& assay);
std::string writingText(int written, int rows);
std::string interruptedText(const std::string& file);

// --store-password and --forget-password: a password not needed with a Kerberos logon or
// not given, blanks dropped from the line read (for the cause named, where there is
// one), and the keyring entry stored or removed.
std::string noPasswordNeededText();
std::string noPasswordReadText();
enum class BlankCause { None, CmdEcho };
std::string blanksDroppedText(BlankCause cause);
// Stored; `settingsGiveOne` where ServerPassword in the settings still wins over it.
std::string passwordStoredText(const std::string& entry, bool settingsGiveOne);
std::string passwordForgottenText(const std::string& entry);
std::string noPasswordToForgetText(const std::string& entry);

// The unexpected-error box's last words: the log `logName` could not be written anywhere,
// or it went to `path` instead of the current folder.
std::string errorNotLoggedText(const std::string& logName);
std::string errorLoggedElsewhereText(const std::string& path);
