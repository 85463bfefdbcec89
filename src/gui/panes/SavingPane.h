#pragma once

#include <QString>
#include <QWidget>

namespace quenzo {

// A side pane that saves what it holds whenever it goes: when it closes, asking whether to close
// anyway when that save fails (keeping it open also stops a quit), and when it is hidden
// otherwise, or destroyed while shown, with no question.
class SavingPane : public QWidget {
    Q_OBJECT
protected:
    // `subject` names the pane's contents in the question, e.g. "notes"; `contents` what the
    // user would lose, e.g. "your notes".
    SavingPane(QWidget* parent, QString subject, QString contents);

    // Saves what the pane holds; false with `error` when that failed.
    virtual bool saveContents(QString* error) = 0;
    // The pane is shown (not when the desktop restores it) and has been hidden.
    virtual void paneShown() {}
    virtual void paneHidden() {}

    // For the derived destructor: a pane destroyed while shown (its owner went first) still
    // keeps what it holds.
    void saveIfStillShown();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString subject_;
    QString contents_;
    // The close that hides the pane has saved already.
    bool savedOnClose_ = false;
};

} // namespace quenzo
