#pragma once

#include "directory/DirectoryPane.h"

#include <QPointer>
#include <memory>

class QTableView;

namespace Ui {
class ViewControllerTeamMgmt;
}

namespace quenzo {

// The team members pane: the "TeamMembers" rows of its own container, edited in place, saved on
// closing.
class ViewControllerTeamMgmt : public DirectoryPane {
    Q_OBJECT
public:
    explicit ViewControllerTeamMgmt(QWidget* parent = nullptr);
    ~ViewControllerTeamMgmt() override;

    // Brings the open team members pane to the front, or opens one.
    static ViewControllerTeamMgmt* showPane(QWidget* parent = nullptr);

    QTableView* teamTable = nullptr;

public slots:
    void AddTeamMember();
    void RemoveTeamMember();
    void OkPressed();

private:
    std::unique_ptr<Ui::ViewControllerTeamMgmt> ui;
    static inline QPointer<ViewControllerTeamMgmt> openPane;
};

} // namespace quenzo
