#pragma once

#include <QString>

/** The outcome of a store operation: success, or the failure with a text for the person. */
struct Result
{
    bool ok = true;
    QString error;

    static Result success() { return {}; }
    static Result failure(const QString &error) { return {false, error}; }
    explicit operator bool() const { return ok; }
};
