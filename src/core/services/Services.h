#pragma once

#include "services/SoundPlayer.h"

namespace quenzo {

class Preferences;
class CredentialStore;
class Appearance;
class MainQueue;
class DialogPresenter;
class SharePresenter;
class CloudDatabase;
class HttpTransport;

// Where the system finds the platform's services. The application installs the real ones at
// start, tests install fakes; until then in-memory stand-ins answer (no dialogs, no sharing, no
// sound, light appearance). Install before any other thread runs; the registry does not own what
// it is given.
namespace Services {

Preferences& preferences();
CredentialStore& credentials();
const Appearance& appearance();
MainQueue& mainQueue();
DialogPresenter& dialogs();
SharePresenter& share();
const SoundPlayerFactory& soundPlayerFactory();
// Null until one is installed: cloud operations then fail at once with a diagnostic.
CloudDatabase* cloudDatabase();
// Until one is installed every request fails at once, with nothing sent.
HttpTransport& httpTransport();

void setPreferences(Preferences* preferences);
void setCredentials(CredentialStore* credentials);
void setAppearance(const Appearance* appearance);
void setMainQueue(MainQueue* queue);
void setDialogs(DialogPresenter* dialogs);
void setShare(SharePresenter* share);
void setSoundPlayerFactory(SoundPlayerFactory factory);
void setCloudDatabase(CloudDatabase* database);
void setHttpTransport(HttpTransport* transport);

} // namespace Services

} // namespace quenzo
