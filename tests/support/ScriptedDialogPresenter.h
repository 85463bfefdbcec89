#pragma once

#include "services/DialogPresenter.h"
#include "services/Services.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace quenzo::test {

// A dialog presenter for tests. It records every alert and ends each with the next answer of its
// script: a button pressed by its text, or Escape (which counts as the alert's last button). An
// alert that the script does not expect fails the test, unless `allowUnscripted` is set; it is
// then ended with Escape. It installs itself for its lifetime.
//
//   ScriptedDialogPresenter dialogs;
//   dialogs.press("OK").escape();
//   ... code under test ...
//   EXPECT_EQ(dialogs.requests[0].text, "...");
class ScriptedDialogPresenter : public DialogPresenter {
public:
    ScriptedDialogPresenter() { Services::setDialogs(this); }
    ~ScriptedDialogPresenter() override { Services::setDialogs(nullptr); }
    ScriptedDialogPresenter(const ScriptedDialogPresenter&) = delete;
    ScriptedDialogPresenter& operator=(const ScriptedDialogPresenter&) = delete;

    // The next alert is ended with the button of that text.
    ScriptedDialogPresenter& press(const QString& button) {
        script_.append(button);
        return *this;
    }
    // The next alert is ended with Escape, or by closing its window.
    ScriptedDialogPresenter& escape() {
        script_.append(std::nullopt);
        return *this;
    }

    int present(const DialogRequest& request) override {
        requests.append(request);
        if (whileOpen) {
            whileOpen(request);
        }
        const int last = static_cast<int>(request.buttons.size()) - 1;
        if (script_.isEmpty()) {
            if (!allowUnscripted) {
                ADD_FAILURE() << "unexpected alert: \"" << request.question.toStdString()
                              << "\" / \"" << request.text.toStdString() << "\"";
            }
            return last;
        }
        const std::optional<QString> answer = script_.takeFirst();
        if (!answer) {
            return last;
        }
        const qsizetype index = request.buttons.indexOf(*answer);
        if (index < 0) {
            ADD_FAILURE() << "the alert \"" << request.text.toStdString() << "\" has no button \""
                          << answer->toStdString() << "\"";
            return last;
        }
        return static_cast<int>(index);
    }

    // Answers not used yet.
    qsizetype unanswered() const { return script_.size(); }

    // The informative texts of the alerts shown so far.
    QStringList texts() const {
        QStringList result;
        for (const DialogRequest& r : requests) {
            result << r.text;
        }
        return result;
    }

    // Every alert shown, in order.
    QList<DialogRequest> requests;
    // Runs while an alert is open, before it is answered.
    std::function<void(const DialogRequest&)> whileOpen;
    bool allowUnscripted = false;

private:
    QList<std::optional<QString>> script_;
};

} // namespace quenzo::test
