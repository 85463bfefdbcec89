#pragma once

#include "services/SharePresenter.h"

#include <QUrl>
#include <functional>

class QWidget;

namespace quenzo {

// Offers a text as a menu at the left edge of the control that asked: "Copy" puts it on the
// clipboard as plain text, "Save As..." writes it to a file the user picks, "E-mail" opens the
// user's mail program with it as the body of a new message (a mailto: URL, through the
// desktop; nothing passes through a shell). The menu is shown after the calling action has
// returned. Main thread only.
class ShareMenuPresenter : public SharePresenter {
public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    void share(const QString& text, QObject* sender) override;

    // Replaces QDesktopServices::openUrl, for tests.
    void setUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }

    // The mailto: URL of a new message with `text` as its body.
    static QUrl mailUrl(const QString& text);

private:
    void showMenu(const QString& text, QWidget* anchor);
    void copy(const QString& text);
    void saveAs(const QString& text, QWidget* parent);
    void email(const QString& text);

    UrlOpener urlOpener_;
};

} // namespace quenzo
