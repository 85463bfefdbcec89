/*
 * Carries a text or a picture from the control that asked to the clipboard, a file or a mail
 * program. The work goes in steps through the main queue: the request posts the opening of the
 * menu, and a chosen entry posts its own work. Each queued closure holds its own copy of the text
 * or picture, but also the presenter's this pointer, so the presenter has to outlive what it has
 * queued. Both kinds of content are saved through saveToChosenFile; mail takes a URL for a text
 * and a separate process for a picture.
 */
#include "common/ShareMenuPresenter.h"

#include "model/UIUtil.h"
#include "services/Diagnostics.h"
#include "services/DocumentsFolder.h"
#include "services/MainQueue.h"
#include "services/Services.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QWidget>

namespace quenzo {

namespace {

const QString noMailProgram = QStringLiteral("No e-mail program could be opened.");

} // namespace

void ShareMenuPresenter::share(const QString& text, QObject* sender) {
    // The menu runs its own event loop; it opens once the button's action has returned.
    QPointer<QWidget> anchor = qobject_cast<QWidget*>(sender);
    // The guarded pointer turns null when the widget is destroyed. This flag tells that case from
    // a sender that was null or no widget to begin with, which still gets its menu, at the cursor.
    const bool hadAnchor = anchor;
    Services::mainQueue().post([this, text, anchor, hadAnchor] {
        if (hadAnchor && !anchor) {
            return; // the window went away meanwhile
        }
        // Held as a guarded pointer because "Save As..." runs after the menu has closed. If the
        // window is gone by then, the file dialog opens without a parent.
        QPointer<QWidget> parent = anchor ? anchor->window() : nullptr;
        showMenu({{"shareCopy", QStringLiteral("Copy"), [this, text] { copy(text); }},
                  {"shareSaveAs", QStringLiteral("Save As..."),
                   [this, text, parent] { saveAs(text, parent); }},
                  {"shareEmail", QStringLiteral("E-mail"), [this, text] { email(text); }}},
                 anchor, anchor ? anchor->mapToGlobal(QPoint(0, 0)) : QCursor::pos());
    });
}

void ShareMenuPresenter::sharePicture(const SharedPicture& picture, QPoint at) {
    // The closure refers to no widget, so the menu needs none to survive until it opens. Without a
    // parent, the menu is freed by the aboutToHide connection in showMenu.
    Services::mainQueue().post([this, picture, at] {
        showMenu(
            {{"shareCopy", QStringLiteral("Copy"), [this, picture] { copyPicture(picture); }},
             {"shareSaveAs", QStringLiteral("Save As..."),
              [this, picture] { savePictureAs(picture); }},
             {"shareEmail", QStringLiteral("E-mail"), [this, picture] { emailPicture(picture); }}},
            nullptr, at);
    });
}

// The point given is where the menu's top right corner goes. With a size hint 120 wide and a point
// of (500, 300), popup is asked for (380, 300).
void ShareMenuPresenter::showMenu(const std::vector<Item>& items, QWidget* parent, QPoint at) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("shareMenu"));
    menu->setAccessibleName(QStringLiteral("Share"));
    // Deletion waits for the event loop. Choosing an entry hides the menu before its action fires,
    // and the menu is the context of the triggered connections below, so it must still exist at
    // that moment.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // The list belongs to the caller and popup does not wait for a choice, so each connection
    // keeps its own copy of the work.
    for (const Item& item : items) {
        QAction* action = menu->addAction(item.label);
        action->setObjectName(QLatin1String(item.name));
        // The work starts once the menu has closed, never inside its event loop.
        QObject::connect(action, &QAction::triggered, menu,
                         [work = item.work] { Services::mainQueue().post(work); });
    }
    // At the anchor's left edge: the menu's right side meets it, tops aligned.
    menu->popup(at - QPoint(menu->sizeHint().width(), 0));
}

void ShareMenuPresenter::copy(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void ShareMenuPresenter::saveAs(const QString& text, QWidget* parent) {
    // The text is stored as UTF-8 with its line breaks as they stand, since the file is not opened
    // in text mode.
    saveToChosenFile(parent, QStringLiteral("Task.txt"),
                     QStringLiteral("Text files (*.txt);;All files (*)"), text.toUtf8(),
                     QStringLiteral("task"));
}

void ShareMenuPresenter::saveToChosenFile(QWidget* parent, const QString& name,
                                          const QString& filter, const QByteArray& bytes,
                                          const QString& what) {
    // With an empty folder the proposed path would become "/Task.txt", in the root directory, so
    // the home directory stands in.
    const QString folder = documentsFolder().isEmpty() ? QDir::homePath() : documentsFolder();
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"),
                                                      folder + u'/' + name, filter);
    // An empty path means the user cancelled, which is not a failure and gets no message.
    if (path.isEmpty()) {
        return;
    }
    QSaveFile file(path);
    // QSaveFile collects the bytes in a temporary file, and commit puts that in place of the
    // target. A failed open or a short write stops the chain before commit, so a file already at
    // that path keeps its old contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        uiUtil().dialogOK(QStringLiteral("The %1 could not be saved to %2: %3")
                              .arg(what, QDir::toNativeSeparators(path), file.errorString()));
    }
}

QUrl ShareMenuPresenter::mailUrl(const QString& text) {
    // Line breaks in a mailto body are CRLF; every byte outside the unreserved set is escaped,
    // so "&", "=", "#" and "+" in the text stay part of the body.
    QString body = text;
    // Everything is brought to LF first, or the second step would turn an existing CRLF into CR CR
    // LF. A text of a, CRLF, b, LF, c ends up in the URL as a%0D%0Ab%0D%0Ac.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QUrl::fromEncoded("mailto:?body=" + QUrl::toPercentEncoding(body), QUrl::StrictMode);
}

void ShareMenuPresenter::email(const QString& text) {
    const QUrl url = mailUrl(text);
    // A true result means that the URL was handed over, not that a message was written or sent.
    const bool opened = urlOpener_ ? urlOpener_(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        uiUtil().dialogOK(noMailProgram);
    }
}

void ShareMenuPresenter::copyPicture(const SharedPicture& picture) {
    // Image and text go into one clipboard entry, so the receiving program can paste whichever it
    // supports. The clipboard takes ownership of the data, which is why it is not deleted here.
    auto* data = new QMimeData;
    data->setImageData(picture.image);
    data->setText(picture.title + picture.footer);
    QGuiApplication::clipboard()->setMimeData(data);
}

void ShareMenuPresenter::savePictureAs(const SharedPicture& picture) {
    // No picture could be read: the board as copied to the clipboard is saved instead.
    QByteArray png = picture.png;
    if (png.isEmpty()) {
        // The buffer writes straight into the local png. A null image encodes to nothing and
        // leaves it empty, which the next check catches before a file dialog is opened.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.image.save(&buffer, "PNG");
    }
    if (png.isEmpty()) {
        uiUtil().dialogOK(
            QStringLiteral("The whiteboard could not be saved: there is no picture."));
        return;
    }
    saveToChosenFile(nullptr, QStringLiteral("Whiteboard.png"),
                     QStringLiteral("PNG images (*.png);;All files (*)"), png,
                     QStringLiteral("whiteboard"));
}

// Each value is a list element of its own right after its option, so spaces, quotes and line
// breaks in the body arrive unchanged without quoting.
QStringList ShareMenuPresenter::mailArguments(const QString& body, const QString& file) {
    return {QStringLiteral("--utf8"), QStringLiteral("--body"), body, QStringLiteral("--attach"),
            file};
}

void ShareMenuPresenter::emailPicture(const SharedPicture& picture) {
    // Asynchronous: the mail program may take its time; the window is not held up meanwhile.
    auto* process = new QProcess;
    process->setProgram(mailProgram_);
    process->setArguments(mailArguments(picture.title + picture.footer, picture.file));
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process](QProcess::ProcessError error) {
                         // A failed start is not followed by finished, so it is reported and
                         // cleaned up here. A crash raises both signals; leaving it to the
                         // finished handler gives one message and one deletion.
                         if (error != QProcess::FailedToStart) {
                             return;
                         }
                         diag(QStringLiteral("E-mail: cannot start ") + process->program());
                         uiUtil().dialogOK(noMailProgram);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process](int exitCode, QProcess::ExitStatus status) {
                         // The exit code means nothing after a crash, so the status is tested as
                         // well.
                         if (status != QProcess::NormalExit || exitCode != 0) {
                             diag(QStringLiteral("E-mail: exit %1").arg(exitCode));
                             uiUtil().dialogOK(noMailProgram);
                         }
                         process->deleteLater();
                     });
    process->start();
}

} // namespace quenzo
