#pragma once

#include "directory/DirectoryPane.h"

#include <QPointer>
#include <memory>

class QAbstractScrollArea;
class QLineEdit;
class QTableView;

namespace Ui {
class ViewControllerClientMgmt;
}

namespace quenzo {

// The clients pane: the "Clients" rows of its own container, edited in place, saved on closing.
class ViewControllerClientMgmt : public DirectoryPane {
    Q_OBJECT
public:
    explicit ViewControllerClientMgmt(QWidget* parent = nullptr);
    ~ViewControllerClientMgmt() override;

    // Brings the open clients pane to the front, or opens one.
    static ViewControllerClientMgmt* showPane(QWidget* parent = nullptr);

    QTableView* clientTableView = nullptr;
    QAbstractScrollArea* clientTable = nullptr;
    DirectoryTableModel* clientTableArray = nullptr;
    // The name cell's editor while one is open.
    QLineEdit* nameField() const;

public slots:
    void AddCient();
    void RemoveClient();
    void resetData();
    void nameChange();
    void okpressed();

private:
    std::unique_ptr<Ui::ViewControllerClientMgmt> ui;
    static inline QPointer<ViewControllerClientMgmt> openPane;
};

} // namespace quenzo
