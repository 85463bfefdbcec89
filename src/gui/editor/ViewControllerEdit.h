#pragma once

#include "editor/PendingDateChecks.h"
#include "model/TaskColor.h"
#include "model/task.h"

#include <QDateTime>
#include <QDialog>
#include <memory>
#include <optional>

class QComboBox;

namespace Ui {
class ViewControllerEdit;
}

namespace quenzo {

class ObjectContainer;

// The edit-task dialog: shows the task selected when it opens and writes the user's changes
// back into that task on save or share. It remembers the task's key and selects that task again
// before it reads or writes, so it never touches another task.
class ViewControllerEdit : public QDialog {
    Q_OBJECT
public:
    // The layout identifier under which the main window opens the dialog.
    static inline const QString identifier = QStringLiteral("Edit Task");

    explicit ViewControllerEdit(QWidget* parent = nullptr);
    ~ViewControllerEdit() override;

public slots:
    void ResetToOriginal();
    void CopyKeyLabel();
    void SelectColorWell();
    void SelectDueDate();
    void SelectDate();
    void interfaceModeChanged();
    void btnEditTask_Click();
    void shareTask();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A stored status or priority as the task holds it, with the name it shows.
    struct ListValue {
        qint64 index = 0;
        QString name;
    };

    void selectOwnTask();
    void showList(QComboBox* box, const ListValue& value);
    ListValue readList(const QComboBox* box, const ListValue& stored) const;
    void saveSelectedTask();

    std::unique_ptr<Ui::ViewControllerEdit> ui;
    // The dialog's own container of the directory store, for its client and team member lists.
    std::unique_ptr<ObjectContainer> persistentContainer;

    // The key of the task being edited; none when the dialog opened without a valid selection.
    std::optional<QString> taskKey;

    // The last accepted colour and dates: what a refused choice returns to.
    TaskColor colorWell;
    QDateTime previousDate;
    QDateTime previousDueDate;

    // The status and priority as stored, kept unless the user changes that list.
    ListValue storedStatus;
    ListValue storedPriority;

    TaskColor descriptionColor;
    bool observing = false;
    PendingDateChecks dateChecks;
};

} // namespace quenzo
