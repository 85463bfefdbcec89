/*
 * Turns a request into one modal message box and the user's answer into the position of the chosen
 * button. An empty button list gives -1 without showing a box.
 */
#include "common/QMessageBoxDialogPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace quenzo {

int QMessageBoxDialogPresenter::present(const DialogRequest& request) {
    const int last = static_cast<int>(request.buttons.size()) - 1;
    if (last < 0) {
        return -1;
    }
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("alert"));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QApplication::applicationDisplayName());
    if (!request.question.isEmpty()) {
        box.setText(request.question);
    }
    box.setInformativeText(request.text);

    QList<QPushButton*> buttons;
    // A single button is both first and last; the test for 0 comes first, so it gets AcceptRole
    // and serves as default and escape button alike. Three buttons get Accept, Action and Reject.
    for (int i = 0; i <= last; ++i) {
        // The roles let the desktop place the buttons as it places them in every dialog.
        const QMessageBox::ButtonRole role = i == 0      ? QMessageBox::AcceptRole
                                             : i == last ? QMessageBox::RejectRole
                                                         : QMessageBox::ActionRole;
        QPushButton* button = box.addButton(request.buttons[i], role);
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        buttons.append(button);
    }
    box.setDefaultButton(buttons.first());
    box.setEscapeButton(buttons.last());

    box.exec();
    // A clicked button that is not in the list, or none at all, gives -1 here and is then answered
    // as the last button.
    const int index = static_cast<int>(buttons.indexOf(box.clickedButton()));
    return index < 0 ? last : index;
}

} // namespace quenzo
