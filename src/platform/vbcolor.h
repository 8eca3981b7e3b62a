#pragma once

#include <QColor>

/** A colour written as the classic &H00BBGGRR& value: blue in the high byte, red in the low. */
QColor vbColor(quint32 bgr);
