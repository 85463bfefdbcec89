#pragma once

#include "ScriptedDialogPresenter.h"
#include "common/ColorWell.h"
#include "model/TaskColor.h"
#include "model/task.h"
#include "services/NotificationCenter.h"
#include "services/Services.h"
#include "services/SharePresenter.h"

#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QDateTime& d, std::ostream* os) {
    *os << d.toString(Qt::ISODateWithMs).toStdString();
}
inline void PrintTo(const QTime& t, std::ostream* os) {
    *os << t.toString(Qt::ISODateWithMs).toStdString();
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace quenzo {
inline void PrintTo(const TaskColor& c, std::ostream* os) {
    if (c.empty) {
        *os << "(no colour)";
    } else {
        *os << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ')';
    }
}
} // namespace quenzo

namespace quenzo::test {

// Records what would be offered to the desktop's ways of sharing.
class RecordingSharePresenter : public SharePresenter {
public:
    RecordingSharePresenter() { Services::setShare(this); }
    ~RecordingSharePresenter() override { Services::setShare(nullptr); }
    void share(const QString& text, QObject* sender) override {
        texts.append(text);
        senders.push_back(sender);
        if (onShare) {
            onShare();
        }
    }
    QStringList texts;
    std::vector<QPointer<QObject>> senders;
    std::function<void()> onShare;
};

// Lets queued work (the deferred date checks) run.
inline void settle() {
    QCoreApplication::processEvents();
}

// How a typed date's editing ends: leaving the field with Tab, pressing Return, or not at all.
enum class Finish { Tab, Return, None };

// The digits (or AM/PM) a user types into one section of a picker's display format.
inline QString sectionKeys(const QDateTimeEdit* picker, QDateTimeEdit::Section section,
                           const QDateTime& value) {
    const QString format = picker->displayFormat();
    const auto number = [](int n, bool pad) {
        return pad ? QString::asprintf("%02d", n) : QString::number(n);
    };
    const bool twelveHours = format.contains(QLatin1String("ap"), Qt::CaseInsensitive);
    const int hour = value.time().hour();
    switch (section) {
    case QDateTimeEdit::MonthSection:
        return number(value.date().month(), format.contains(QLatin1String("MM")));
    case QDateTimeEdit::DaySection:
        return number(value.date().day(), format.contains(QLatin1String("dd")));
    case QDateTimeEdit::YearSection:
        return format.contains(QLatin1String("yyyy")) ? QString::number(value.date().year())
                                                      : number(value.date().year() % 100, true);
    case QDateTimeEdit::HourSection: {
        const int shown = twelveHours ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
        return number(shown,
                      format.contains(QLatin1String("HH")) || format.contains(QLatin1String("hh")));
    }
    case QDateTimeEdit::MinuteSection:
        return number(value.time().minute(), true);
    case QDateTimeEdit::SecondSection:
        return number(value.time().second(), true);
    case QDateTimeEdit::AmPmSection:
        return hour < 12 ? picker->locale().amText() : picker->locale().pmText();
    default:
        return {};
    }
}

// Types a date and time into a picker section by section, the way a user does. The picker's
// window must be shown and active.
inline void typeDate(QDateTimeEdit* picker, const QDateTime& value, Finish finish = Finish::Tab) {
    picker->setFocus();
    for (int i = 0; i < picker->sectionCount(); ++i) {
        picker->setCurrentSectionIndex(i);
        picker->setSelectedSection(picker->currentSection());
        QTest::keyClicks(picker, sectionKeys(picker, picker->currentSection(), value));
    }
    if (finish == Finish::Tab) {
        QTest::keyClick(picker, Qt::Key_Tab);
    } else if (finish == Finish::Return) {
        QTest::keyClick(picker, Qt::Key_Return);
    }
    settle();
}

// Types into an editable list's text, over what it shows.
inline void typeInto(QComboBox* box, const QString& text) {
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
}

// A list's text typed by the user, and how its editing ends (Return presses the default button).
struct TypedListCase {
    const char* story;
    const char* box;
    QString typed;
    Finish finish;
};

inline void PrintTo(const TypedListCase& c, std::ostream* os) {
    *os << c.story;
}

// Texts that begin like an item, or match one but for case: none may become that item. The
// directory holds "Acme" and "Anne".
inline std::vector<TypedListCase> typedListCases() {
    return {
        {"client beginning like a known one, Tab", "client", QStringLiteral("Ac"), Finish::Tab},
        {"client beginning like a known one, Return", "client", QStringLiteral("Ac"),
         Finish::Return},
        {"team member beginning like a known one, Tab", "teamMember", QStringLiteral("Ann"),
         Finish::Tab},
        {"client in lower case, Return", "client", QStringLiteral("acme"), Finish::Return},
        {"status in lower case, Tab", "inTaskStatus", QStringLiteral("closed"), Finish::Tab},
        {"status beginning like an item, Return", "inTaskStatus", QStringLiteral("In"),
         Finish::Return},
        {"priority beginning like an item, Tab", "inTaskPriority", QStringLiteral("Hi"),
         Finish::Tab},
    };
}

// Types into a list and ends its editing as the case says.
inline void typeAndFinish(QComboBox* box, const TypedListCase& c) {
    typeInto(box, c.typed);
    QTest::keyClick(box->lineEdit(), c.finish == Finish::Return ? Qt::Key_Return : Qt::Key_Tab);
    settle();
}

// The text a task holds for one of the dialogs' lists.
inline QString listText(const task& t, const std::string& box) {
    if (box == "client") {
        return t.client;
    }
    if (box == "teamMember") {
        return t.teamMember;
    }
    return box == "inTaskStatus" ? t.statusName : t.priorityName;
}

// The description's text colour as the user sees it.
inline TaskColor textColorOf(const QPlainTextEdit* description) {
    const QColor c = description->palette().color(QPalette::Text);
    return TaskColor::rgba(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

// Picks a colour through the well as the colour dialog would hand it back.
inline void pickColor(ColorWell* well, const TaskColor& color) {
    well->setDialogProvider([color](const TaskColor&) { return std::optional<TaskColor>(color); });
    QTest::mouseClick(well, Qt::LeftButton);
    settle();
}

// A test name from a case's story: "due on the start's day" becomes DueOnTheStartsDay.
inline std::string storyName(const char* story) {
    std::string name;
    bool upper = true;
    for (const char* p = story; *p; ++p) {
        const char ch = *p;
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
            upper = false;
        } else if (ch == ' ' || ch == ',') {
            upper = true;
        }
    }
    return name;
}

// Names parameterised tests after their cases' stories.
struct StoryName {
    template <class ParamInfo> std::string operator()(const ParamInfo& info) const {
        return storyName(info.param.story);
    }
};

inline QDateTime at(int y, int m, int d, int h, int min) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

} // namespace quenzo::test

#include "platform/directory/SqliteObjectContainer.h"

namespace quenzo::test {

// Stores names in the directory that the dialogs' lists read when they open.
inline void seedDirectory(const QStringList& clients, const QStringList& teamMembers) {
    SqliteObjectContainer container;
    container.loadPersistentStores();
    ObjectContext& context = container.viewContext();
    for (const QString& name : clients) {
        context.setName(DirectoryEntity::Clients, context.insert(DirectoryEntity::Clients), name);
    }
    for (const QString& name : teamMembers) {
        context.setName(DirectoryEntity::TeamMembers, context.insert(DirectoryEntity::TeamMembers),
                        name);
    }
    ASSERT_FALSE(context.save());
}

} // namespace quenzo::test
