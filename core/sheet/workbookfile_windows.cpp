#include "core/sheet/workbookfile.h"

#include <QDir>

#include <windows.h>

#include <atomic>

namespace {

std::wstring native(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

std::string lastError() { return qt_error_string(static_cast<int>(GetLastError())).toStdString(); }

}  // namespace

// The folder made inside the user's own takes its access list, the user's alone.
struct PartialWorkbook::State {
    QString folder;
    QString own;   // the hidden folder
    QString file;  // in it
    std::atomic<bool> placed{false};
};

Outcome<void, Standing> replaceable(const QString& path)
{
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {};
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Outcome<void, Standing>::failure(Standing::Link);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Outcome<void, Standing>::failure(Standing::Folder);
    return {};
}

PartialWorkbook::PartialWorkbook(std::unique_ptr<State> state) : state_(std::move(state)) {}

Outcome<std::unique_ptr<PartialWorkbook>, SheetFailure> PartialWorkbook::make(const QString& folder,
                                                                              const QString& finalName)
{
    using Made = Outcome<std::unique_ptr<PartialWorkbook>, SheetFailure>;
    const auto failed = [&folder](const std::string& why) {
        return Made::failure({SheetFailure::Kind::FolderNotWritable,
                              QDir::toNativeSeparators(folder).toStdString(),
                              why,
                              std::nullopt,
                              {}});
    };
    auto state = std::make_unique<State>();
    state->folder = folder;
    for (int attempt = 0; attempt < kHiddenNameAttempts && state->own.isEmpty(); ++attempt) {
        const QString own = folder + QLatin1Char('/') + hiddenName(finalName);
        if (CreateDirectoryW(native(own).c_str(), nullptr))
            state->own = own;
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
            return failed(lastError());
    }
    if (state->own.isEmpty())
        return failed(qt_error_string(ERROR_ALREADY_EXISTS).toStdString());
    state->file = state->own + QLatin1Char('/') + finalName;
    const HANDLE file =
        CreateFileW(native(state->file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const std::string why = lastError();
        RemoveDirectoryW(native(state->own).c_str());
        return failed(why);
    }
    CloseHandle(file);
    return std::unique_ptr<PartialWorkbook>(new PartialWorkbook(std::move(state)));
}

PartialWorkbook::~PartialWorkbook() { remove(); }

QString PartialWorkbook::path() const { return state_->file; }

Outcome<bool, SheetFailure> PartialWorkbook::moveIntoPlace(const QString& name, bool replace)
{
    using Moved = Outcome<bool, SheetFailure>;
    const QString target = state_->folder + QLatin1Char('/') + name;
    if (replace)
        if (const Outcome<void, Standing> can = replaceable(target); !can)
            return Moved::failure({SheetFailure::Kind::NotSavedAs, {}, {}, can.error(), {}});
    if (!MoveFileExW(native(state_->file).c_str(), native(target).c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        const DWORD error = GetLastError();
        if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
            return false;
        return Moved::failure({SheetFailure::Kind::NotSavedAs,
                               {},
                               qt_error_string(static_cast<int>(error)).toStdString(),
                               std::nullopt,
                               {}});
    }
    state_->placed = true;
    RemoveDirectoryW(native(state_->own).c_str());
    return true;
}

void PartialWorkbook::remove()
{
    if (!state_->placed)
        DeleteFileW(native(state_->file).c_str());
    RemoveDirectoryW(native(state_->own).c_str());
}
