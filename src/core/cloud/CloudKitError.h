#pragma once

#include "model/TaskManager.h"

#include <QByteArray>
#include <exception>

namespace quenzo {

// The record saver's error: the failing request's description, or an answer with neither a
// record nor an error. Can be thrown like any standard exception.
class TaskManager::CloudKitError : public std::exception {
public:
    enum class Case { general, emptyresult };

    static inline const QString emptyResultText =
        QStringLiteral("There callback returned a nil object");

    static CloudKitError general(const QString& localizedDescription) {
        return CloudKitError(Case::general, localizedDescription);
    }
    static CloudKitError emptyresult() { return CloudKitError(Case::emptyresult, emptyResultText); }

    Case errorCase() const { return case_; }
    const QString& text() const { return text_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    CloudKitError(Case c, const QString& text)
        : case_(c)
        , text_(text)
        , utf8_(text.toUtf8()) {}

    Case case_;
    QString text_;
    QByteArray utf8_;
};

} // namespace quenzo
