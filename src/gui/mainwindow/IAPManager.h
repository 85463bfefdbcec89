#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>

namespace quenzo {

enum class IAPManagerError {
    noProductIDsFound,
    noProductsFound,
    paymentWasCancelled,
    productRequestFailed
};

// The error's localized description.
QString localizedDescription(IAPManagerError error);

// A product of the application store, with its price in the currency of its price locale.
struct StoreProduct {
    QString productIdentifier;
    QString localizedTitle;
    double price = 0.0;
    QLocale priceLocale;
};

// The store's answer to a product information request.
struct ProductsResponse {
    QList<StoreProduct> products;
    QStringList invalidProductIdentifiers;
};

// Receives the answers to a product information request; they may arrive on any thread.
class ProductsRequestDelegate {
public:
    virtual ~ProductsRequestDelegate() = default;
    virtual void productsRequest(const ProductsResponse& response) = 0;
    virtual void requestDidFailWithError(const QString& error) = 0;
    virtual void requestDidFinish() = 0;
};

// The application store's product information service.
class ProductStore {
public:
    virtual ~ProductStore() = default;
    virtual void startProductsRequest(const QStringList& productIdentifiers,
                                      ProductsRequestDelegate& delegate) = 0;
};

// There is no application store on this platform: every request is answered with no products.
class NoProductStore : public ProductStore {
public:
    void startProductsRequest(const QStringList& productIdentifiers,
                              ProductsRequestDelegate& delegate) override;
};

// The one object that asks the store for the metadata of the application's products. Nothing is
// bought, restored or unlocked; the outcome only reaches the handler.
class IAPManager : public ProductsRequestDelegate {
public:
    using Result = std::variant<QList<StoreProduct>, IAPManagerError>;
    using Handler = std::function<void(const Result&)>;

    // The product list among the application's resources.
    static inline const QString productIDsResource = QStringLiteral(":/IAP_ProductIDs.plist");

    static IAPManager& shared();

    Handler onReceiveProductsHandler() const;
    void setOnReceiveProductsHandler(Handler handler);

    // Starts the query. The handler gets one result per started request, or noProductIDsFound
    // at once when the identifiers cannot be read.
    void getProducts(Handler handler);

    // The price in the currency format of the product's price locale; none when it gives no text.
    static std::optional<QString> getPriceFormatted(const StoreProduct& product);

    void productsRequest(const ProductsResponse& response) override;
    void requestDidFailWithError(const QString& error) override;
    void requestDidFinish() override;

    // Where the identifiers and the answers come from: the application's resource and the
    // stand-in store unless replaced (tests). The store is not owned.
    void setProductIDsPath(const QString& path);
    void setStore(ProductStore* store);

private:
    IAPManager();

    // The identifiers: none when the resource is missing or is not a property list; an empty
    // list when its root is not an array of strings.
    std::optional<QStringList> getProductIDs() const;
    void deliver(const Result& result) const;

    mutable std::mutex mutex_;
    Handler onReceiveProductsHandler_;
    QString productIDsPath_ = productIDsResource;
    NoProductStore standIn_;
    ProductStore* store_ = &standIn_;
};

} // namespace quenzo
