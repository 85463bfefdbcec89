#pragma once

#include <QString>

class QObject;

namespace quenzo {

// Offers a text to the desktop's ways of sharing, anchored at the control that asked.
class SharePresenter {
public:
    virtual ~SharePresenter() = default;
    virtual void share(const QString& text, QObject* sender) = 0;
};

} // namespace quenzo
