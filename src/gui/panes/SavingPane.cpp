/*
 * Makes sure a pane's contents are saved whichever way it leaves the screen. A close saves first
 * and, if that fails, goes on only when the user agrees. The hide that follows an accepted close
 * finds savedOnClose_ set and does not save again, while a plain hide saves and drops any error.
 * The next real show clears the flag.
 */
#include "panes/SavingPane.h"

#include "model/UIUtil.h"

#include <QCloseEvent>

namespace quenzo {

SavingPane::SavingPane(QWidget* parent, QString subject, QString contents)
    : QWidget(parent, Qt::Window)
    , subject_(std::move(subject))
    , contents_(std::move(contents)) {}

// Has to run in the derived destructor: by the time this class's own destructor runs, the override
// of saveContents is gone.
void SavingPane::saveIfStillShown() {
    if (!savedOnClose_ && isVisible()) {
        QString error;
        saveContents(&error);
    }
}

void SavingPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        savedOnClose_ = false;
        paneShown();
    }
}

void SavingPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Spontaneous events come from the window system, as when the window is minimised; the pane
    // still counts as open then.
    if (event->spontaneous()) {
        return;
    }
    paneHidden();
    if (!savedOnClose_) {
        QString error;
        saveContents(&error);
    }
}

void SavingPane::closeEvent(QCloseEvent* event) {
    QString error;
    if (!saveContents(&error) &&
        !uiUtil().dialogYesNo(tr("The %1 could not be saved.").arg(subject_),
                              tr("%1.\n\nClose this window and discard %2? Choose No to keep the "
                                 "window open and try again.")
                                  .arg(error, contents_))) {
        event->ignore();
        return;
    }
    savedOnClose_ = true;
    QWidget::closeEvent(event);
}

} // namespace quenzo
