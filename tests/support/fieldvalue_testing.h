#pragma once

#include "common/fieldvalue.h"

#include <QMetaType>
#include <QTest>

// Lets QCOMPARE print FieldValues and table tests carry them.
char* toString(const FieldValue& value);
Q_DECLARE_METATYPE(FieldValue)
