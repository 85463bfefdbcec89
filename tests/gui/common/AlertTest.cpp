// The alerts of uiUtil through the real QMessageBox presenter, answered with the keyboard and
// the mouse as a user would.

#include "common/GuiServices.h"
#include "model/UIUtil.h"
#include "services/Services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace quenzo;

namespace {

// What the user saw of the alert.
struct Seen {
    // Stays false if no alert came up, which tells an unanswered call from one that showed empty
    // texts.
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString heading;
    QString informative;
    QStringList buttons;
    QString defaultButton;
};

// Answers the next alert once it is on screen, noting what it showed.
void answerNextAlert(Seen& seen, std::function<void(QMessageBox*)> answer) {
    // An alert blocks its caller in a nested event loop, so the answer has to come from a timer
    // that runs inside that loop. The caller must arm this before opening the alert and keep
    // `seen` alive until it has been answered.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Not on screen yet: the timer keeps running and looks again 10 ms later.
        if (!box || !box->isVisible()) {
            return;
        }
        // Stopped before answering, so that events handled during the answer cannot trigger a
        // second one. Deletion is deferred because the timer is still emitting its signal here.
        poll->stop();
        poll->deleteLater();
        seen.shown = true;
        seen.icon = box->icon();
        seen.heading = box->text();
        seen.informative = box->informativeText();
        for (int i = 0;; ++i) {
            // Looks the buttons up by their numbered object names until one is missing. This gives
            // the order of the numbering, whereas the layout of a message box can differ between
            // platforms.
            auto* b = box->findChild<QPushButton*>(QStringLiteral("alertButton%1").arg(i));
            if (!b) {
                break;
            }
            seen.buttons << b->text();
        }
        seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        // Comes last, since the answer closes the box and everything to be noted must have been
        // read by then.
        answer(box);
    });
    poll->start(10);
}

auto clickButton(const QString& text) {
    return [text](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == text) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        // Closes the box even though the button is missing; otherwise the modal loop would go on
        // and the test would hang instead of failing.
        box->reject();
    };
}

auto pressKey(Qt::Key key) {
    return [key](QMessageBox* box) { QTest::keyClick(box, key); };
}

auto closeWindow() {
    return [](QMessageBox* box) { box->close(); };
}

class Alerts : public testing::Test {
protected:
    void SetUp() override { installGuiServices(); }
    // Services is reached through static calls, so a presenter left in place would still be there
    // for the next test.
    void TearDown() override { Services::setDialogs(nullptr); }
};

// Escape and closing the window must count as the second button, so that dismissing a question
// never confirms it.
TEST_F(Alerts, TwoButtonAlertsAnswerTrueOnlyForTheirFirstButton) {
    enum Kind { OKCancel, YesNo };
    struct Case {
        Kind kind;
        std::function<void(QMessageBox*)> answer;
        const char* how;
        bool expected;
    };
    const Case cases[] = {
        {OKCancel, clickButton("OK"), "click OK", true},
        {OKCancel, clickButton("Cancel"), "click Cancel", false},
        {OKCancel, pressKey(Qt::Key_Return), "Return", true},
        {OKCancel, pressKey(Qt::Key_Escape), "Escape", false},
        {OKCancel, closeWindow(), "close", false},
        {YesNo, clickButton("Yes"), "click Yes", true},
        {YesNo, clickButton("No"), "click No", false},
        {YesNo, pressKey(Qt::Key_Escape), "Escape", false},
        {YesNo, closeWindow(), "close", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Seen seen;
        // Must come before the dialog call, which returns only once the alert has been answered.
        answerNextAlert(seen, c.answer);
        const bool result =
            c.kind == OKCancel ? uiUtil().dialogOKCancel("Delete the task?", "It cannot be undone.")
                               : uiUtil().dialogYesNo("Send the schedule?", "Three messages.");

        EXPECT_EQ(result, c.expected);
        // Stops here if nothing was shown, since the checks below would only compare the defaults
        // of Seen.
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        if (c.kind == OKCancel) {
            EXPECT_EQ(seen.heading, "Delete the task?");
            EXPECT_EQ(seen.informative, "It cannot be undone.");
            EXPECT_EQ(seen.buttons, QStringList({"OK", "Cancel"}));
            EXPECT_EQ(seen.defaultButton, "OK");
        } else {
            EXPECT_EQ(seen.heading, "Send the schedule?");
            EXPECT_EQ(seen.informative, "Three messages.");
            EXPECT_EQ(seen.buttons, QStringList({"Yes", "No"}));
            EXPECT_EQ(seen.defaultButton, "Yes");
        }
    }
}

// With a single button there is nothing to decline, so Escape and closing also yield true. The
// message goes into the informative text and the heading stays empty, unlike the two-button
// alerts, which fill both.
TEST_F(Alerts, MessageShowsOnlyItsTextAndAlwaysAnswersTrue) {
    const std::function<void(QMessageBox*)> answers[] = {clickButton("OK"),
                                                         pressKey(Qt::Key_Escape), closeWindow()};
    for (const auto& answer : answers) {
        Seen seen;
        answerNextAlert(seen, answer);
        EXPECT_TRUE(uiUtil().dialogOK("The task file could not be written."));
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.heading, "");
        EXPECT_EQ(seen.informative, "The task file could not be written.");
        EXPECT_EQ(seen.buttons, QStringList({"OK"}));
        EXPECT_EQ(seen.defaultButton, "OK");
    }
}

} // namespace
