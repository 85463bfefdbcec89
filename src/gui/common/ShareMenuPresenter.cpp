#include "common/ShareMenuPresenter.h"

#include "model/UIUtil.h"
#include "services/DocumentsFolder.h"
#include "services/MainQueue.h"
#include "services/Services.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QSaveFile>
#include <QWidget>

namespace quenzo {

void ShareMenuPresenter::share(const QString& text, QObject* sender) {
    // The menu runs its own event loop; it opens once the button's action has returned.
    QPointer<QWidget> anchor = qobject_cast<QWidget*>(sender);
    const bool hadAnchor = anchor;
    Services::mainQueue().post([this, text, anchor, hadAnchor] {
        if (hadAnchor && !anchor) {
            return; // the window went away meanwhile
        }
        showMenu(text, anchor);
    });
}

void ShareMenuPresenter::showMenu(const QString& text, QWidget* anchor) {
    auto* menu = new QMenu(anchor);
    menu->setObjectName(QStringLiteral("shareMenu"));
    menu->setAccessibleName(QStringLiteral("Share"));
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);

    QPointer<QWidget> parent = anchor ? anchor->window() : nullptr;
    const struct {
        const char* name;
        QString label;
        std::function<void()> work;
    } items[] = {
        {"shareCopy", QStringLiteral("Copy"), [this, text] { copy(text); }},
        {"shareSaveAs", QStringLiteral("Save As..."),
         [this, text, parent] { saveAs(text, parent); }},
        {"shareEmail", QStringLiteral("E-mail"), [this, text] { email(text); }},
    };
    for (const auto& item : items) {
        QAction* action = menu->addAction(item.label);
        action->setObjectName(QLatin1String(item.name));
        // The work starts once the menu has closed, never inside its event loop.
        QObject::connect(action, &QAction::triggered, menu,
                         [work = item.work] { Services::mainQueue().post(work); });
    }

    // At the anchor's left edge: the menu's right side meets it, tops aligned.
    QPoint at = QCursor::pos();
    if (anchor) {
        at = anchor->mapToGlobal(QPoint(0, 0)) - QPoint(menu->sizeHint().width(), 0);
    }
    menu->popup(at);
}

void ShareMenuPresenter::copy(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void ShareMenuPresenter::saveAs(const QString& text, QWidget* parent) {
    const QString folder = documentsFolder().isEmpty() ? QDir::homePath() : documentsFolder();
    const QString path = QFileDialog::getSaveFileName(
        parent, QStringLiteral("Save As"), folder + QStringLiteral("/Task.txt"),
        QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty()) {
        return;
    }
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        uiUtil().dialogOK(QStringLiteral("The task could not be saved to %1: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

QUrl ShareMenuPresenter::mailUrl(const QString& text) {
    // Line breaks in a mailto body are CRLF; every byte outside the unreserved set is escaped,
    // so "&", "=", "#" and "+" in the text stay part of the body.
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QUrl::fromEncoded("mailto:?body=" + QUrl::toPercentEncoding(body), QUrl::StrictMode);
}

void ShareMenuPresenter::email(const QString& text) {
    const QUrl url = mailUrl(text);
    const bool opened = urlOpener_ ? urlOpener_(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        uiUtil().dialogOK(QStringLiteral("No e-mail program could be opened."));
    }
}

} // namespace quenzo
