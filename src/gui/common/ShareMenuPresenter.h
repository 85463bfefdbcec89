#pragma once

#include "services/SharePresenter.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <vector>

class QMenu;
class QWidget;

namespace quenzo {

// A picture offered with a text before and after it. `file` is where the picture lies on disk
// (attached to an e-mail), `png` its bytes (saved by "Save As...").
struct SharedPicture {
    QString title;
    QImage image;
    QByteArray png;
    QString file;
    QString footer;
};

// Offers a text or a picture as a menu at the left edge of the control that asked: "Copy" puts
// it on the clipboard, "Save As..." writes it to a file the user picks, "E-mail" opens the
// user's mail program with a new message (a text as the body of a mailto: URL through the
// desktop; a picture attached through xdg-email, run with an argument list). Nothing passes
// through a shell. The menu is shown after the calling action has returned. Main thread only.
class ShareMenuPresenter : public SharePresenter {
public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    void share(const QString& text, QObject* sender) override;

    // `at` is the top-left corner of the control that asked, in screen coordinates, taken
    // before the caller's window may close: the menu shows even once that window is gone.
    void sharePicture(const SharedPicture& picture, QPoint at);

    // Replaces QDesktopServices::openUrl, for tests.
    void setUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
    // Replaces "xdg-email", for tests.
    void setMailProgram(const QString& program) { mailProgram_ = program; }

    // The mailto: URL of a new message with `text` as its body.
    static QUrl mailUrl(const QString& text);
    // The arguments of xdg-email for a new message with `body` and the file attached.
    static QStringList mailArguments(const QString& body, const QString& file);

private:
    struct Item {
        const char* name;
        QString label;
        std::function<void()> work;
    };
    // Opens the menu with its right side at `at`, tops aligned.
    void showMenu(const std::vector<Item>& items, QWidget* parent, QPoint at);
    void copy(const QString& text);
    void saveAs(const QString& text, QWidget* parent);
    // Asks for a file, offering `name` in the documents folder, and writes `bytes` to it; the
    // user is told when that fails. `what` names the contents in that message.
    void saveToChosenFile(QWidget* parent, const QString& name, const QString& filter,
                          const QByteArray& bytes, const QString& what);
    void email(const QString& text);
    void copyPicture(const SharedPicture& picture);
    void savePictureAs(const SharedPicture& picture);
    void emailPicture(const SharedPicture& picture);

    UrlOpener urlOpener_;
    QString mailProgram_ = QStringLiteral("xdg-email");
};

} // namespace quenzo
