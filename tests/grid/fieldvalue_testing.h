/*
 * Lets Qt Test carry a FieldValue in data tables and print it on a mismatch with its kind, so that
 * a text 7 and a number 7 look different.
 */
#pragma once

#include "fieldvalue.h"
#include "texthelpers.h"

#include <QMetaType>
#include <QTest>

#include <string>

Q_DECLARE_METATYPE(FieldValue)

// Lets QCOMPARE print a FieldValue that differs.
inline char* toString(const FieldValue& v)
{
    std::string s;
    switch (v.kind()) {
    case FieldValue::Kind::None: s = "none"; break;
    case FieldValue::Kind::Text: s = "text \"" + v.asText() + "\""; break;
    case FieldValue::Kind::Number: s = "number " + std::to_string(v.asNumber()); break;
    case FieldValue::Kind::Date: s = "date " + DateToText(v.asDate()); break;
    case FieldValue::Kind::Logical: s = v.asLogical() ? "true" : "false"; break;
    }
    // QTest frees this with delete[], which matches qstrdup.
    return qstrdup(s.c_str());
}
