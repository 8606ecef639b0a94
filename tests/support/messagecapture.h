/*
 * Installs a message box handler for the object's lifetime that appends each message to a list,
 * which the test reads afterwards.
 */
#pragma once

#include "ui/messagebox.h"

#include <QList>
#include <QString>
#include <QStringList>

// Collects the message boxes shown while it lives, instead of showing them.
struct MessageCapture {
    struct Message {
        MessageIcon icon;
        QString title;
        QString text;
    };
    QList<Message> shown;

    MessageCapture()
    {
        setMessageBoxHandler([this](MessageIcon icon, const QString& title, const QString& text) {
            shown.append({icon, title, text});
        });
    }
    // Sets an empty handler, not the one in place before, so an outer capture does not resume when
    // an inner one ends.
    ~MessageCapture() { setMessageBoxHandler({}); }
    // The handler holds this object's address, so a copy would not receive the messages and its
    // end would remove the handler.
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QStringList texts() const
    {
        QStringList out;
        for (const Message& m : shown)
            out << m.text;
        return out;
    }
};
