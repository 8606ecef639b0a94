#pragma once

#include <QString>

#include <functional>

// Every message box of the program goes through here, so that tests can read the
// texts instead of blocking on a modal box.
enum class MessageIcon { Information, Stop };

using MessageBoxHandler = std::function<void(MessageIcon icon, const QString& title, const QString& text)>;

// An empty handler restores the real, modal box.
void setMessageBoxHandler(MessageBoxHandler handler);

// Modal, OK only, owned by the active window (none before the window exists),
// the text shown exactly as given.
void showMessageBox(MessageIcon icon, const QString& title, const QString& text);

inline void msgInfo(const QString& text) { showMessageBox(MessageIcon::Information, QString(), text); }
inline void msgStop(const QString& text) { showMessageBox(MessageIcon::Stop, QString(), text); }
