#pragma once

#include <QString>

class QTextDocument;

/** A compact, readable description of a document's text and formatting, for comparing in tests.
 *  Blocks are separated by "¶" and start with their non-default paragraph format in brackets
 *  ("[c li=720]"); runs with formatting start with it in braces ("{b,i,f:Arial,pt:12}"). Tabs stay
 *  tabs and line breaks are "⏎". List items begin with their list's style, indent and number
 *  ("[decimal/1 2.]"), links show their target ("{a:http://x}") and pictures their kind, size
 *  and digest ("[pic 10x20 3f2a1c]"). */
QString describeDocument(const QTextDocument &document);
