#pragma once

#include "panes/NotesFile.h"
#include "panes/SavingPane.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class QPlainTextEdit;

namespace Ui {
class ViewControllerNotes;
}

namespace quenzo {

// The notes pane: one free text, read once from the notes file when the pane is made, saved
// every 30 seconds while it is shown and once more when it goes. The text is saved exactly as
// typed. A save that fails on closing asks whether to close anyway, so nothing is lost
// silently; a timed save that fails leaves a diagnostic line and the next one tries again.
// Once the notes file has been destroyed the pane holds an empty text and writes nothing until
// the user types again.
class ViewControllerNotes : public SavingPane {
    Q_OBJECT
public:
    explicit ViewControllerNotes(QWidget* parent = nullptr);
    ~ViewControllerNotes() override;

    // Brings the open notes pane to the front, or opens one.
    static ViewControllerNotes* showPane(QWidget* parent = nullptr);

    QPlainTextEdit* textEdit = nullptr;
    // The repeating 30-second timer while the pane is shown, else null.
    QTimer* timer() const { return timer_; }

    // Writes the text to the notes file; false when that failed (and so when nothing may be
    // written). Nothing is written, and true returned, while the destroyed notes are not typed
    // into again.
    bool saveToFile();
    // Loads the notes file into the text view; the text read, empty when nothing was read.
    QString readFromFile();
    // Half the size of the parent window; nothing without one.
    void resizeToParent();

public slots:
    void tick();

protected:
    bool saveContents(QString* error) override;
    void paneShown() override;
    void paneHidden() override;

private:
    void applyTextColor();
    void stopTimer();
    void notesDestroyed();

    std::unique_ptr<Ui::ViewControllerNotes> ui;
    NotesFile notesFile_;
    QPointer<QTimer> timer_;
    // The notes file was destroyed and nothing was typed since.
    bool destroyed_ = false;
    static inline QPointer<ViewControllerNotes> openPane;
};

} // namespace quenzo
