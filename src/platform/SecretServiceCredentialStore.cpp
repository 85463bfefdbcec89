// GLib's headers use `signals` as a name; they come before any Qt header, and this file is built
// with QT_NO_KEYWORDS as well.
#include <libsecret/secret.h>

#include "SecretServiceCredentialStore.h"

#include "services/Diagnostics.h"

#include <memory>

namespace quenzo {

namespace {

// Built on the first call and kept until the program ends, since libsecret is handed a pointer to
// it. Searching, storing and building attributes share this one instance, so the attribute names
// they use cannot drift apart.
const SecretSchema& gatewaySchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.quenzo.Gateway";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        // The null name marks the end of the attribute list.
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return schema;
}

// This deleter and the ones below hand each libsecret or GLib pointer back by its matching call. A
// unique_ptr skips its deleter for null, so a call that returned nothing needs no special case.
struct ObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
using Service = std::unique_ptr<SecretService, ObjectUnref>;
using Collection = std::unique_ptr<SecretCollection, ObjectUnref>;

struct HashUnref {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using Attributes = std::unique_ptr<GHashTable, HashUnref>;

struct ValueUnref {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using Value = std::unique_ptr<SecretValue, ValueUnref>;

// Frees the list cells and also drops the reference held on each item, so an item taken from the
// list must not be used after it.
struct ItemListFree {
    void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

// Adopts the GError an out-parameter was given, so every path frees it.
class ErrorSlot {
public:
    ~ErrorSlot() {
        if (error_) {
            g_error_free(error_);
        }
    }
    // GLib expects the pointer behind an error argument to be null when the call starts, so each
    // call here gets a slot of its own.
    GError** out() { return &error_; }
    QString message() const {
        return error_ ? QString::fromUtf8(error_->message) : QStringLiteral("unknown error");
    }
    explicit operator bool() const { return error_ != nullptr; }

private:
    GError* error_ = nullptr;
};

void report(const char* what, const QString& detail) {
    diag(QStringLiteral("Credential store: %1: %2").arg(QLatin1String(what), detail));
}

Attributes attributesFor(const QString& account) {
    // Both byte arrays are named variables because the builder reads them through raw pointers;
    // they must live until it returns.
    const QByteArray app = SecretServiceCredentialStore::applicationName.toUtf8();
    const QByteArray acc = account.toUtf8();
    return Attributes(secret_attributes_build(&gatewaySchema(), "application", app.constData(),
                                              "account", acc.constData(), nullptr));
}

// The Secret Service and the collection named by `alias`; empty (with a diagnostic) when there
// is no service on the bus or no such collection.
Collection openCollection(const QString& alias, Service& serviceOut) {
    ErrorSlot error;
    // The session is opened together with the service, because secrets travel to and from it
    // through that session.
    Service service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
    if (!service) {
        report("no Secret Service", error.message());
        return {};
    }
    const QByteArray name = alias.toUtf8();
    ErrorSlot aliasError;
    Collection collection(secret_collection_for_alias_sync(
        service.get(), name.constData(), SECRET_COLLECTION_NONE, nullptr, aliasError.out()));
    if (!collection) {
        // A missing alias can come back as null without an error; the alias itself is then
        // printed.
        report("no collection", aliasError ? aliasError.message() : alias);
        return {};
    }
    // Handed out on success alone; after a failure the caller's service stays as it was, which is
    // null for the callers here.
    serviceOut = std::move(service);
    return collection;
}

// Returns at once when the collection is open. Otherwise the call blocks, possibly while the
// desktop asks the user for a password.
bool unlock(SecretService* service, SecretCollection* collection) {
    if (!secret_collection_get_locked(collection)) {
        return true;
    }
    // A list of one cell on the stack; it is borrowed for the call and must not be freed as a GLib
    // list.
    GList one{};
    one.data = collection;
    GList* unlocked = nullptr;
    ErrorSlot error;
    secret_service_unlock_sync(service, &one, nullptr, &unlocked, error.out());
    // The list of unlocked objects decides, not the error: with neither of them set, the report
    // says "refused".
    const bool ok = unlocked != nullptr;
    g_list_free_full(unlocked, g_object_unref);
    if (!ok) {
        report("collection stays locked", error ? error.message() : QStringLiteral("refused"));
    }
    return ok;
}

} // namespace

SecretServiceCredentialStore::SecretServiceCredentialStore(const QString& collectionAlias)
    : alias_(collectionAlias) {}

CredentialStore::Lookup SecretServiceCredentialStore::read(const QString& account) const {
    // Held for the whole exchange with the service, so another thread's call waits even while a
    // prompt is open.
    std::lock_guard lock(mutex_);
    // Declared before the collection and therefore released after it.
    Service service;
    Collection collection = openCollection(alias_, service);
    if (!collection) {
        return {Status::Unavailable, {}};
    }
    const Attributes attributes = attributesFor(account);
    ErrorSlot error;
    // Without SECRET_SEARCH_ALL at most one match comes back, which is why the first element is
    // enough below. The secret is loaded in the same call.
    const ItemList items(secret_collection_search_sync(
        collection.get(), &gatewaySchema(), attributes.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        error.out()));
    // Tested before the empty list: a failed search returns null too and would otherwise pass for
    // an account with no entry.
    if (error) {
        report("lookup failed", error.message());
        return {Status::Unavailable, {}};
    }
    if (!items) {
        return {Status::NotFound, {}};
    }
    auto* item = static_cast<SecretItem*>(items->data);
    const Value value(secret_item_get_secret(item));
    if (!value) {
        // The entry exists but stayed locked.
        report("lookup failed", QStringLiteral("entry is locked"));
        return {Status::Unavailable, {}};
    }
    gsize length = 0;
    // The bytes belong to the value object; fromUtf8 copies exactly the given length before that
    // object goes.
    const gchar* bytes = secret_value_get(value.get(), &length);
    return {Status::Found, QString::fromUtf8(bytes, static_cast<qsizetype>(length))};
}

bool SecretServiceCredentialStore::write(const QString& account, const QString& secret) {
    std::lock_guard lock(mutex_);
    Service service;
    Collection collection = openCollection(alias_, service);
    // The order matters: unlock must not see a null collection. A write unlocks explicitly, while
    // the searches do it through their flag.
    if (!collection || !unlock(service.get(), collection.get())) {
        return false;
    }
    const Attributes attributes = attributesFor(account);
    const QByteArray bytes = secret.toUtf8();
    const Value value(
        secret_value_new(bytes.constData(), static_cast<gssize>(bytes.size()), "text/plain"));
    const QByteArray label = QStringLiteral("Quenzo: %1").arg(account).toUtf8();
    ErrorSlot error;
    // With the replace flag an entry with the same attributes is overwritten, so writing one
    // account twice leaves one entry. The label is for display and plays no part in the match.
    SecretItem* item = secret_item_create_sync(collection.get(), &gatewaySchema(), attributes.get(),
                                               label.constData(), value.get(),
                                               SECRET_ITEM_CREATE_REPLACE, nullptr, error.out());
    if (!item) {
        report("could not store the entry", error.message());
        return false;
    }
    g_object_unref(item);
    return true;
}

bool SecretServiceCredentialStore::remove(const QString& account) {
    std::lock_guard lock(mutex_);
    Service service;
    Collection collection = openCollection(alias_, service);
    if (!collection) {
        return false;
    }
    const Attributes attributes = attributesFor(account);
    ErrorSlot error;
    // Asks for all matches, so duplicates go as well; secrets are not loaded, as nothing reads
    // them.
    const ItemList items(secret_collection_search_sync(
        collection.get(), &gatewaySchema(), attributes.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr,
        error.out()));
    if (error) {
        report("could not remove the entry", error.message());
        return false;
    }
    // With no match the loop is skipped and the result is true: removing an absent account
    // succeeds. The first failed deletion ends the loop, and entries deleted before it stay
    // deleted.
    for (GList* l = items.get(); l; l = l->next) {
        ErrorSlot deleteError;
        if (!secret_item_delete_sync(static_cast<SecretItem*>(l->data), nullptr,
                                     deleteError.out())) {
            report("could not remove the entry", deleteError.message());
            return false;
        }
    }
    return true;
}

} // namespace quenzo
