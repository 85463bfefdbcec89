#include "editor/EditorWindows.h"

#include "editor/ViewControllerAdd.h"
#include "editor/ViewControllerEdit.h"
#include "mainwindow/ViewController.h"

#include <QAction>
#include <QKeySequence>

namespace quenzo::EditorWindows {

namespace {

ModalRunner& modalRunner() {
    static ModalRunner runner;
    return runner;
}

int runModal(QDialog& dialog) {
    dialog.setWindowModality(Qt::ApplicationModal);
    return modalRunner() ? modalRunner()(dialog) : dialog.exec();
}

} // namespace

void setModalRunner(ModalRunner runner) {
    modalRunner() = std::move(runner);
}

void install(ViewController& mainWindow) {
    // Made when it opens, so it reads the task selected then; gone when it closes.
    ViewController::registerDialog(ViewControllerEdit::identifier, [](ViewController& main) {
        ViewControllerEdit dialog(&main);
        runModal(dialog);
    });
    // A closed add dialog is deleted, so the next opening makes a new one with the default
    // times of that moment.
    QAction* add = mainWindow.addWindowEntry(QStringLiteral("Add Task"), [&mainWindow] {
        auto* dialog = new ViewControllerAdd(&mainWindow);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        return static_cast<QWidget*>(dialog);
    });
    add->setObjectName(QStringLiteral("actionAddTask"));
    add->setShortcut(QKeySequence::New);
}

} // namespace quenzo::EditorWindows
