/*
 * Reads product identifiers from an XML property list and asks a store object for the matching
 * products. getProducts keeps the handler, reads the identifiers and starts the request; the store
 * answers through productsRequest or requestDidFailWithError, and both pass their outcome to the
 * kept handler through deliver. The handler, the path and the store pointer are shared under one
 * mutex, which is released before a handler or the store is called.
 */
#include "mainwindow/IAPManager.h"

#include "services/Diagnostics.h"

#include <QFile>
#include <QXmlStreamReader>

namespace quenzo {

namespace {

// Reads one value element, the reader standing on its start; leaves it on the value's end.
bool skipValue(QXmlStreamReader& reader) {
    // The view refers to the reader's own data, so the name is compared before the reader moves
    // on.
    const QStringView name = reader.name();
    if (name == u"string" || name == u"integer" || name == u"real" || name == u"date" ||
        name == u"data" || name == u"true" || name == u"false") {
        // readElementText raises a reader error when it meets a child element, so a scalar with a
        // tag inside it is refused.
        reader.readElementText();
        return !reader.hasError();
    }
    if (name == u"array") {
        while (reader.readNextStartElement()) {
            if (!skipValue(reader)) {
                return false;
            }
        }
        return !reader.hasError();
    }
    if (name == u"dict") {
        while (reader.readNextStartElement()) {
            // A dict must alternate key and value: a value without a key before it, or a key
            // without a value, makes the whole text fail.
            if (reader.name() != u"key") {
                return false;
            }
            reader.readElementText();
            if (!reader.readNextStartElement() || !skipValue(reader)) {
                return false;
            }
        }
        return !reader.hasError();
    }
    return false;
}

// An XML property list: the array of strings at its root, an empty list for another root value,
// none (with the reason) when the text is not a property list.
std::optional<QStringList> parseProductIDs(const QByteArray& bytes, QString* error) {
    QXmlStreamReader reader(bytes);
    QStringList ids;
    bool ok =
        reader.readNextStartElement() && reader.name() == u"plist" && reader.readNextStartElement();
    if (ok && reader.name() == u"array") {
        bool allStrings = true;
        while (ok && reader.readNextStartElement()) {
            if (reader.name() == u"string") {
                ids << reader.readElementText();
            } else {
                // An item of another type does not stop the parse. The rest is still checked for
                // its form, and the list is emptied at the end: the string "a" followed by the
                // integer 1 gives an empty list, not one holding "a".
                allStrings = false;
                ok = skipValue(reader);
            }
        }
        if (!allStrings) {
            ids.clear();
        }
    } else if (ok) {
        ok = skipValue(reader);
    }
    // Exactly one value in the plist element, and nothing after it.
    ok = ok && !reader.hasError() && !reader.readNextStartElement() && !reader.hasError();
    // Reads on to the end of the document, so that malformed text after the value still shows up
    // as a reader error.
    while (ok && !reader.atEnd()) {
        reader.readNext();
    }
    if (!ok || reader.hasError()) {
        *error = reader.hasError()
                     ? reader.errorString()
                     : QStringLiteral("The data is not a property list of the expected form.");
        return std::nullopt;
    }
    return ids;
}

} // namespace

QString localizedDescription(IAPManagerError error) {
    switch (error) {
    case IAPManagerError::noProductIDsFound:
        return QStringLiteral("No In-App Purchase product identifiers were found.");
    case IAPManagerError::noProductsFound:
        return QStringLiteral("No In-App Purchases were found.");
    case IAPManagerError::paymentWasCancelled:
        return QStringLiteral("In-App Purchase process was cancelled.");
    case IAPManagerError::productRequestFailed:
        return QStringLiteral("Unable to fetch available In-App Purchase products at the moment.");
    }
    return {};
}

void NoProductStore::startProductsRequest(const QStringList& productIdentifiers,
                                          ProductsRequestDelegate& delegate) {
    // Answers before it returns, on the caller's thread, and reports all requested identifiers as
    // invalid.
    delegate.productsRequest(ProductsResponse{{}, productIdentifiers});
    delegate.requestDidFinish();
}

IAPManager::IAPManager() = default;

IAPManager& IAPManager::shared() {
    static IAPManager instance;
    return instance;
}

IAPManager::Handler IAPManager::onReceiveProductsHandler() const {
    std::lock_guard lock(mutex_);
    return onReceiveProductsHandler_;
}

void IAPManager::setOnReceiveProductsHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    onReceiveProductsHandler_ = std::move(handler);
}

void IAPManager::setProductIDsPath(const QString& path) {
    std::lock_guard lock(mutex_);
    productIDsPath_ = path;
}

void IAPManager::setStore(ProductStore* store) {
    std::lock_guard lock(mutex_);
    store_ = store ? store : &standIn_;
}

std::optional<QStringList> IAPManager::getProductIDs() const {
    QString path;
    {
        // The lock covers just the copy of the path; the file is read without holding it.
        std::lock_guard lock(mutex_);
        path = productIDsPath_;
    }
    QFile file(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        diag(QStringLiteral("Product IDs: ") + file.errorString());
        return std::nullopt;
    }
    QString error;
    std::optional<QStringList> ids = parseProductIDs(file.readAll(), &error);
    if (!ids) {
        diag(QStringLiteral("Product IDs: ") + error);
    }
    return ids;
}

void IAPManager::getProducts(Handler handler) {
    // Kept before the request starts, because a store may answer before startProductsRequest
    // returns, as NoProductStore does. There is one slot: an earlier request still running will
    // answer to this handler too.
    setOnReceiveProductsHandler(handler);
    const std::optional<QStringList> ids = getProductIDs();
    if (!ids) {
        if (handler) {
            handler(IAPManagerError::noProductIDsFound);
        }
        return;
    }
    ProductStore* store = nullptr;
    {
        std::lock_guard lock(mutex_);
        store = store_;
    }
    store->startProductsRequest(*ids, *this);
}

std::optional<QString> IAPManager::getPriceFormatted(const StoreProduct& product) {
    const QString text = product.priceLocale.toCurrencyString(product.price);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

void IAPManager::deliver(const Result& result) const {
    // Calls a copy, so the handler runs without the lock and may itself call getProducts without a
    // deadlock.
    const Handler handler = onReceiveProductsHandler();
    if (handler) {
        handler(result);
    }
}

void IAPManager::productsRequest(const ProductsResponse& response) {
    if (response.products.isEmpty()) {
        deliver(IAPManagerError::noProductsFound);
    } else {
        deliver(response.products);
    }
}

void IAPManager::requestDidFailWithError(const QString& error) {
    // The store's own error is not passed on.
    diag(QStringLiteral("Product Request Failed: ") + error);
    deliver(IAPManagerError::productRequestFailed);
}

void IAPManager::requestDidFinish() {}

} // namespace quenzo
