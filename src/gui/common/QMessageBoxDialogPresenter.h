#pragma once

#include "services/DialogPresenter.h"

namespace quenzo {

// Modal alerts as QMessageBox in the warning style: the question as the heading, the text as
// the informative text beneath it, the buttons in the order given with the first as the
// default. Escape or closing the alert counts as the last button. Main thread only.
class QMessageBoxDialogPresenter : public DialogPresenter {
public:
    int present(const DialogRequest& request) override;
};

} // namespace quenzo
