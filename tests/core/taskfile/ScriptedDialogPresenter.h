#pragma once

#include "services/DialogPresenter.h"
#include "services/Services.h"

#include <QList>

namespace quenzo::test {

// Records every alert and answers with its first button. Installed while it lives.
class ScriptedDialogPresenter : public DialogPresenter {
public:
    ScriptedDialogPresenter() { Services::setDialogs(this); }
    ~ScriptedDialogPresenter() override { Services::setDialogs(nullptr); }

    int present(const DialogRequest& request) override {
        shown.append(request);
        return 0;
    }

    QList<DialogRequest> shown;
};

} // namespace quenzo::test
