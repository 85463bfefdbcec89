/*
 * Hands the service registry the dialog and share presenters and a function that makes sound
 * players; both presenters are function-local statics, so the pointers stay good until the program
 * exits.
 */
#include "common/GuiServices.h"

#include "common/QMessageBoxDialogPresenter.h"
#include "common/ShareMenuPresenter.h"
#include "platform/QtSoundPlayer.h"
#include "services/Services.h"

namespace quenzo {

namespace {

QMessageBoxDialogPresenter& dialogPresenter() {
    static QMessageBoxDialogPresenter presenter;
    return presenter;
}

} // namespace

ShareMenuPresenter& shareMenuPresenter() {
    static ShareMenuPresenter presenter;
    return presenter;
}

void installGuiServices() {
    Services::setDialogs(&dialogPresenter());
    Services::setShare(&shareMenuPresenter());
    Services::setSoundPlayerFactory(&QtSoundPlayer::create);
}

} // namespace quenzo
