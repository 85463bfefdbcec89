#include "model/TaskManager.h"

#include "services/CredentialStore.h"
#include "services/Diagnostics.h"
#include "services/Preferences.h"
#include "services/Services.h"

namespace quenzo {

namespace {

using Keys = TaskManager::defaultsKeys;

QString text(const QString& key) {
    const QVariant v = Services::preferences().value(key);
    return v.isValid() ? v.toString() : QString();
}

bool flag(const QString& key) {
    const QVariant v = Services::preferences().value(key);
    return v.isValid() ? v.toBool() : false;
}

// Removes a plain copy of the gateway secret from the preferences, when there is one (a removal
// writes the preferences file).
void removePlainSecret() {
    Preferences& preferences = Services::preferences();
    if (preferences.value(Keys::keyTwo).isValid()) {
        preferences.remove(Keys::keyTwo);
    }
}

} // namespace

void TaskManager::setTwilioSID(const QString& twilioSID) {
    defaults().setValue(Keys::keyOne, twilioSID);
}

bool TaskManager::setTwilioSecret(const QString& twillioSecret) {
    CredentialStore& store = Services::credentials();
    if (twillioSecret.isEmpty()) {
        // A cleared secret leaves nothing readable: a plain copy goes whatever the credential
        // store answers, as there is nothing left to move into it.
        const bool removed = store.remove(Keys::keyTwo);
        removePlainSecret();
        if (!removed) {
            diag(QStringLiteral("Credential store: could not remove the gateway secret"));
        }
        return removed;
    }
    if (!store.write(Keys::keyTwo, twillioSecret)) {
        diag(QStringLiteral("Credential store: could not store the gateway secret"));
        return false;
    }
    removePlainSecret();
    return true;
}

void TaskManager::setTwilioSendingPhoneNo(const QString& twillioSendingPhoneNo) {
    defaults().setValue(Keys::keyThree, twillioSendingPhoneNo);
}

QString TaskManager::getTwilioSID() const {
    return text(Keys::keyOne);
}

QString TaskManager::getTwilioSecret() const {
    CredentialStore& store = Services::credentials();
    const CredentialStore::Lookup found = store.read(Keys::keyTwo);
    if (found.status == CredentialStore::Status::Found) {
        // An older version may have written a plain copy since the secret moved.
        removePlainSecret();
        return found.secret;
    }
    // A secret kept in the preferences by an earlier version moves to the credential store; the
    // plain copy goes only once the credential store holds it.
    const QVariant plain = defaults().value(Keys::keyTwo);
    if (!plain.isValid()) {
        return QString();
    }
    const QString secret = plain.toString();
    if (secret.isEmpty()) {
        // An empty plain copy holds nothing to take over.
        removePlainSecret();
        return secret;
    }
    if (store.write(Keys::keyTwo, secret)) {
        removePlainSecret();
    } else {
        diag(QStringLiteral("Credential store: could not take over the gateway secret"));
    }
    return secret;
}

QString TaskManager::getTwilioSendingPhoneNo() const {
    return text(Keys::keyThree);
}

void TaskManager::setNotification(bool yn) {
    defaults().setValue(Keys::keyFour, yn);
}
bool TaskManager::getNotification() const {
    return flag(Keys::keyFour);
}

QString TaskManager::getMessageTitle() const {
    return text(Keys::keyFive);
}
void TaskManager::setMessageTitle(const QString& messageTitle) {
    defaults().setValue(Keys::keyFive, messageTitle);
}

QString TaskManager::getMessageFooter() const {
    return text(Keys::keyEight);
}
void TaskManager::setMessageFooter(const QString& messageFooter) {
    defaults().setValue(Keys::keyEight, messageFooter);
}

void TaskManager::setOverwrite(bool yn) {
    defaults().setValue(Keys::keySix, yn);
}
bool TaskManager::getOverwrite() const {
    return flag(Keys::keySix);
}

void TaskManager::setDelay(qint64 ms) {
    defaults().setValue(Keys::keyNine, ms);
}
qint64 TaskManager::getDelay() const {
    const QVariant v = defaults().value(Keys::keyNine);
    return v.isValid() ? v.toLongLong() : 0;
}

void TaskManager::setTestOhoneNo(const QString& testPhoneNo) {
    defaults().setValue(Keys::keySeven, testPhoneNo);
}
QString TaskManager::getTestPhoneNo() const {
    return text(Keys::keySeven);
}

} // namespace quenzo
