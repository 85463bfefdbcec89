#pragma once

#include "services/DialogPresenter.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace quenzo::test {

// Records every alert and answers with the queued button indexes, then with the last button.
class ScriptedDialogPresenter : public DialogPresenter {
public:
    int present(const DialogRequest& request) override {
        requests.push_back(request);
        if (onPresent) {
            onPresent(request);
        }
        if (answers.empty()) {
            return static_cast<int>(request.buttons.size()) - 1;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // The informative texts of the alerts shown so far.
    QStringList texts() const {
        QStringList result;
        for (const DialogRequest& r : requests) {
            result << r.text;
        }
        return result;
    }

    std::vector<DialogRequest> requests;
    std::deque<int> answers;
    std::function<void(const DialogRequest&)> onPresent;
};

} // namespace quenzo::test
