/*
 * Ties a text editor to the notes file. The text is read in the constructor and written by a timer
 * and by the SavingPane hooks, with each write going through saveContents. While destroyed_ is
 * set, saveContents reports success without writing. Showing the pane makes the timer and hiding
 * it deletes the timer.
 */
#include "panes/ViewControllerNotes.h"

#include "common/ShowOnce.h"
#include "model/TaskManager.h"
#include "services/Diagnostics.h"
#include "services/NotificationCenter.h"
#include "ui_ViewControllerNotes.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>

namespace quenzo {

namespace {
constexpr int tickMilliseconds = 30 * 1000;
} // namespace

ViewControllerNotes::ViewControllerNotes(QWidget* parent)
    : SavingPane(parent, QStringLiteral("notes"), QStringLiteral("your notes"))
    , ui(std::make_unique<Ui::ViewControllerNotes>()) {
    ui->setupUi(this);
    textEdit = ui->textEdit;
    readFromFile();
    textEdit->moveCursor(QTextCursor::End);
    textEdit->ensureCursorVisible();
    // Typing (or pasting) after the notes were destroyed makes them worth saving again.
    connect(textEdit, &QPlainTextEdit::textChanged, this, [this] { destroyed_ = false; });
    NotificationCenter::defaultCenter().addObserver(Notification::destroyedNotes, this,
                                                    [this] { notesDestroyed(); });
}

ViewControllerNotes::~ViewControllerNotes() {
    // The editor is still alive here, since child widgets are deleted later, by QWidget's
    // destructor.
    saveIfStillShown();
}

ViewControllerNotes* ViewControllerNotes::showPane(QWidget* parent) {
    return showOnce(openPane, parent);
}

QString ViewControllerNotes::readFromFile() {
    const std::optional<QString> text = notesFile_.read();
    // With nothing read, the editor is left as it is, not cleared.
    if (!text) {
        return {};
    }
    textEdit->setPlainText(*text);
    return *text;
}

bool ViewControllerNotes::saveToFile() {
    QString error;
    return saveContents(&error);
}

// `error` must not be null, as the failure branch reads it for the diagnostic line.
bool ViewControllerNotes::saveContents(QString* error) {
    if (destroyed_) {
        return true;
    }
    // toRawText keeps no-break spaces, which toPlainText would turn into ordinary ones.
    if (!notesFile_.save(textEdit->document()->toRawText(), error)) {
        diag(QStringLiteral("Notes Write Failed: ") + *error);
        return false;
    }
    return true;
}

void ViewControllerNotes::tick() {
    saveToFile();
}

void ViewControllerNotes::resizeToParent() {
    QWidget* parent = parentWidget() ? parentWidget()->window() : nullptr;
    if (!parent) {
        return;
    }
    // The position stays and the halves are rounded: a parent of 1200 by 801 gives 600 by 401.
    setGeometry(QRect(geometry().topLeft(), parent->size() / 2));
    repaint();
}

void ViewControllerNotes::applyTextColor() {
    // The base follows the text so the notes stay readable whatever the desktop's palette.
    const bool dark = tskMgr().inDarkMode();
    QPalette palette = textEdit->palette();
    palette.setColor(QPalette::Text, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Base, dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white));
    textEdit->setPalette(palette);
}

void ViewControllerNotes::stopTimer() {
    if (timer_) {
        timer_->stop();
        // The QPointer becomes null with the delete, so a second call does nothing and timer()
        // returns null.
        delete timer_;
    }
}

void ViewControllerNotes::paneShown() {
    applyTextColor();
    // Without this, a second show with no hide between would leave the earlier timer ticking
    // beside the new one.
    stopTimer();
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("timer"));
    timer_->setInterval(tickMilliseconds);
    connect(timer_, &QTimer::timeout, this, &ViewControllerNotes::tick);
    timer_->start();
}

void ViewControllerNotes::paneHidden() {
    // No timed save follows the one made as the pane goes.
    stopTimer();
}

void ViewControllerNotes::notesDestroyed() {
    // Clearing comes first because it can emit textChanged, whose handler resets destroyed_. In
    // the other order the flag would be lost and the next save would write an empty text.
    textEdit->clear();
    destroyed_ = true;
}

} // namespace quenzo
