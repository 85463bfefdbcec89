#pragma once

#include <QString>

class QObject;

namespace quenzo {

// Offers a text to the desktop's ways of sharing, anchored at the control that asked (null when
// the caller gave none). Called on the main thread, inside the action that asked: the offer is
// shown after that action has returned.
class SharePresenter {
public:
    virtual ~SharePresenter() = default;
    virtual void share(const QString& text, QObject* sender) = 0;
};

} // namespace quenzo
