#pragma once

#include "services/DialogPresenter.h"

#include <deque>
#include <vector>

namespace quenzo::test {

// Records every alert and answers with the queued button indexes, then with the last button.
class ScriptedDialogPresenter : public DialogPresenter {
public:
    int present(const DialogRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) {
            return static_cast<int>(request.buttons.size()) - 1;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<DialogRequest> requests;
    std::deque<int> answers;
};

} // namespace quenzo::test
