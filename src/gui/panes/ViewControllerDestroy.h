#pragma once

#include "panes/DestroySequence.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;

namespace Ui {
class ViewControllerDestroy;
}

namespace quenzo {

class ObjectContainer;
class ObjectContext;

// The destroy data pane: item boxes for the kinds of stored data, an all box that ticks or
// clears them, and OK, which asks once and destroys what is ticked. While a run waits for the
// cloud its controls are disabled; OK also while the main window pushes or pulls.
class ViewControllerDestroy : public QWidget {
    Q_OBJECT
public:
    explicit ViewControllerDestroy(QWidget* parent = nullptr);
    ~ViewControllerDestroy() override;

    ObjectContext* managedObjectContext() const { return m_managedObjectContext; }

    QCheckBox* deleteTasks = nullptr;
    QCheckBox* deleteNotes = nullptr;
    QCheckBox* deleteWhiteboard = nullptr;
    QCheckBox* deleteClients = nullptr;
    QCheckBox* deleteTeamMembers = nullptr;
    QCheckBox* deleteSettings = nullptr;
    QCheckBox* deleteAll = nullptr;
    QCheckBox* deleteICloud = nullptr;
    QPushButton* okButton = nullptr;

    // Which kinds the current run destroys; set from the item boxes at the start of every run.
    DestroyChoice flags;

    // Whether a run is waiting for its outcome.
    bool isRunning() const { return m_running; }
    // Told true when a run starts and false once its outcome is in, also when the pane has
    // gone by then.
    std::function<void(bool running)> onRunning;

public slots:
    void pressAll();
    void OKErase();
    // A push or pull of the main window started or ended.
    void setCloudBusy(bool busy);

private:
    // Made on first use, kept for the pane's life.
    ObjectContainer& persistentContainer();
    void viewDidLoad();
    QList<QCheckBox*> itemBoxes() const;
    void updateControls();

    std::unique_ptr<Ui::ViewControllerDestroy> ui;
    std::unique_ptr<ObjectContainer> m_persistentContainer;
    ObjectContext* m_managedObjectContext = nullptr;
    bool m_running = false;
    bool m_cloudBusy = false;
};

} // namespace quenzo
