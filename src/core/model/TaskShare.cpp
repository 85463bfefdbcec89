/*
 * Builds a plain-text summary of the selected task, framed by the stored message title and footer,
 * and hands it to the share service together with the object that asked for it.
 */
#include "model/TaskManager.h"

#include "model/CalendarDay.h"
#include "model/StorePage.h"
#include "services/Services.h"
#include "services/SharePresenter.h"

#include <QLocale>

namespace quenzo {

namespace {
// Two is a minimum width: 7 becomes "07", while 123 stays "123".
QString twoDigits(qint64 n) {
    return QString::asprintf("%02lld", static_cast<long long>(n));
}
// The date follows the default locale's short format, whereas the labels around it are fixed
// English.
QString shortDate(const QDateTime& d) {
    return QLocale().toString(localDay(d), QLocale::ShortFormat);
}
} // namespace

QString TaskManager::shareText(const task& t, const QString& title, const QString& footer,
                               const QString& messageKey) {
    QString s;
    s += title;
    s += QStringLiteral("\n\n");
    s += QStringLiteral("Schedule: ") + t.name + QStringLiteral("\n");
    s += QStringLiteral("Start Date: ") + shortDate(t.date) + QStringLiteral("\n");
    s += QStringLiteral("Start Time: ") + twoDigits(t.startHour) + QStringLiteral(":") +
         twoDigits(t.startMin) + QStringLiteral("\n");
    s += QStringLiteral("End Time: ") + twoDigits(t.endHour) + QStringLiteral(":") +
         twoDigits(t.endMin) + QStringLiteral("\n");
    s += QStringLiteral("Due Date: ") + shortDate(t.due) + QStringLiteral("\n");
    s += QStringLiteral("Description: ") + t.desc + QStringLiteral("\n\n");
    s += QStringLiteral("Client: ") + t.client + QStringLiteral("\n");
    s += QStringLiteral("Team Member: ") + t.teamMember + QStringLiteral("\n\n");
    s += QStringLiteral("Task Key: ") + t.key + QStringLiteral("\n");
    s += QStringLiteral("Message Key: ") + messageKey + QStringLiteral("\n\n");
    // An empty title or footer still keeps its line breaks, so without a footer four newlines
    // separate the message key from the closing text.
    s += footer;
    s += QStringLiteral("\n\n");
    s += sentWithQuenzoText();
    return s;
}

void TaskManager::shareSelected(QObject* sender) {
    // This check must come before `selected` is used as an index into the list below.
    if (!validSelection()) {
        return;
    }
    const QString text =
        shareText(fullList()[selected], getMessageTitle(), getMessageFooter(), newKey());
    Services::share().share(text, sender);
}

} // namespace quenzo
