#pragma once

#include "editor/PendingDateChecks.h"
#include "model/TaskColor.h"

#include <QDateTime>
#include <QDialog>
#include <memory>

namespace Ui {
class ViewControllerAdd;
}

namespace quenzo {

class ObjectContainer;

// The add-task dialog: a blank form with defaults; its add button appends the task through the
// task manager, posts "reload" and closes. Made anew at each opening, so it reads the current
// default times.
class ViewControllerAdd : public QDialog {
    Q_OBJECT
public:
    explicit ViewControllerAdd(QWidget* parent = nullptr);
    ~ViewControllerAdd() override;

public slots:
    void selectColorWell();
    void ResetToOriginal();
    void SelectDate();
    void SelectDueDate();
    void interfaceModeChanged();
    void btnAddTask_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A date picked or typed is checked once its change is in, outside the picker's own event
    // handling; committing the form runs a pending check first.
    void applyWellColors(const TaskColor& well, const TaskColor& descriptionText);

    std::unique_ptr<Ui::ViewControllerAdd> ui;
    // The dialog's own container of the directory store, for its client and team member lists.
    std::unique_ptr<ObjectContainer> persistentContainer;

    // The last accepted colour and dates: what a refused choice returns to.
    TaskColor colorWell = TaskColor::white();
    QDateTime previousDate = QDateTime::currentDateTime();
    QDateTime previousDueDate = previousDate;

    TaskColor descriptionColor;
    PendingDateChecks dateChecks;
};

} // namespace quenzo
