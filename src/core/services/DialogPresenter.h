#pragma once

#include <QString>
#include <QStringList>

namespace quenzo {

// One modal alert in the warning style: a heading (empty for none), an informative text and its
// buttons, the first being the default.
struct DialogRequest {
    QString question;
    QString text;
    QStringList buttons;
};

// Shows modal alerts. The answer is the index of the button that ended the alert; Escape or
// closing the alert counts as the last button.
class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    virtual int present(const DialogRequest& request) = 0;
};

} // namespace quenzo
