// The store product query: the product list resource and the store's answers.
#include "mainwindow/IAPManager.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quenzo;

namespace {

// A store that records the requests and answers as it is told.
class ScriptedStore : public ProductStore {
public:
    enum class Answer { products, nothing, failure };

    void startProductsRequest(const QStringList& ids, ProductsRequestDelegate& delegate) override {
        // Noted before the answer is chosen, so a request that fails is counted too.
        requests.push_back(ids);
        switch (answer) {
        case Answer::products:
            delegate.productsRequest({products, {}});
            break;
        case Answer::nothing:
            // The second part holds the identifiers left without a product: all of them here, none
            // in the case above.
            delegate.productsRequest({{}, ids});
            break;
        case Answer::failure:
            delegate.requestDidFailWithError("The network connection was lost.");
            // A failure ends the request by itself. Returning here skips requestDidFinish, so the
            // delegate hears of one ending and not of two.
            return;
        }
        // The delegate is called before startProductsRequest returns, so a test can read its
        // results without running an event loop.
        delegate.requestDidFinish();
    }

    Answer answer = Answer::nothing;
    QList<StoreProduct> products;
    std::vector<QStringList> requests;
};

class IAPManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The manager is one shared object and the store is a member of the fixture, so both
        // settings are put back before the store is destroyed and the next test begins.
        IAPManager::shared().setStore(nullptr);
        IAPManager::shared().setProductIDsPath(IAPManager::productIDsResource);
    }

    void useList(const QByteArray& plist) {
        const QString path = dir.filePath("IAP_ProductIDs.plist");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes may stay in the buffer until the file closes at the end of this helper. The
        // list can therefore be read only afterwards, when query() starts.
        file.write(plist);
        IAPManager::shared().setProductIDsPath(path);
    }

    // Runs the query; the results the handler received.
    std::vector<IAPManager::Result> query() {
        // Results are collected in a vector, so that a handler called twice, or not at all, shows
        // up in the size checks.
        std::vector<IAPManager::Result> results;
        IAPManager::shared().setStore(&store);
        IAPManager::shared().getProducts(
            [&results](const IAPManager::Result& r) { results.push_back(r); });
        return results;
    }

    static std::optional<IAPManagerError> error(const IAPManager::Result& r) {
        // get_if gives null when the result holds products, and the empty optional then equals
        // none of the error values.
        if (const auto* e = std::get_if<IAPManagerError>(&r)) {
            return *e;
        }
        return std::nullopt;
    }

    QTemporaryDir dir;
    ScriptedStore store;
};

const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";

TEST_F(IAPManagerTest, TheShippedListIsEmptyAndTheStandInStoreHasNoProducts) {
    std::vector<IAPManager::Result> results;
    // Neither a store nor a path is set here, so the query runs with the manager's defaults.
    IAPManager::shared().getProducts(
        [&results](const IAPManager::Result& r) { results.push_back(r); });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(error(results[0]), IAPManagerError::noProductsFound);
    // The handler is kept after the call.
    EXPECT_TRUE(static_cast<bool>(IAPManager::shared().onReceiveProductsHandler()));
}

TEST_F(IAPManagerTest, WithoutTheListNoRequestIsStarted) {
    IAPManager::shared().setProductIDsPath(dir.filePath("missing.plist"));
    const auto results = query();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(error(results[0]), IAPManagerError::noProductIDsFound);
    // The missing list must stop the query before the store is asked; an error alone would not
    // show that.
    EXPECT_TRUE(store.requests.empty());
}

TEST_F(IAPManagerTest, ListsOfOtherFormsAreReadErrorsOrEmpty) {
    struct Case {
        const char* what;
        QByteArray plist;
        bool readable;
    };
    // A well-formed property list of the wrong shape counts as an empty list, and anything else as
    // no list at all. One entry that is not a string empties the whole array: the mixed case asks
    // for no products, although it also holds the string x.
    const Case cases[] = {
        {"dictionary root", header + "<dict><key>a</key><string>b</string></dict></plist>", true},
        {"array of numbers",
         header + "<array><integer>1</integer><string>x</string></array></plist>", true},
        {"string root", header + "<string>com.quenzo.pro</string></plist>", true},
        {"not XML", "bplist00\x01\x02", false},
        {"unclosed", header + "<array><string>a</string>", false},
        {"two roots", header + "<array/><array/></plist>", false},
        {"unknown element", header + "<array><thing/></array></plist>", false},
        {"not a plist", "<?xml version=\"1.0\"?><array/>", false},
    };
    for (const Case& c : cases) {
        // One store serves all the cases, so the request of the case before would spoil the count.
        store.requests.clear();
        useList(c.plist);
        const auto results = query();
        ASSERT_EQ(results.size(), 1u) << c.what;
        if (c.readable) {
            // A request for no products, which finds none.
            ASSERT_EQ(store.requests.size(), 1u) << c.what;
            EXPECT_TRUE(store.requests[0].isEmpty()) << c.what;
            EXPECT_EQ(error(results[0]), IAPManagerError::noProductsFound) << c.what;
        } else {
            EXPECT_TRUE(store.requests.empty()) << c.what;
            EXPECT_EQ(error(results[0]), IAPManagerError::noProductIDsFound) << c.what;
        }
    }
}

TEST_F(IAPManagerTest, ProductsComeBackInTheStoresOrderWithTheirPrices) {
    useList(header + "<array><string>com.quenzo.pro</string><string>com.quenzo.team</string>"
                     "</array></plist>");
    store.answer = ScriptedStore::Answer::products;
    // The store answers with team before pro, while the list and the request have pro first, so
    // the order of the results can only be the store's.
    store.products = {
        {"com.quenzo.team", "Team", 4.99, QLocale(QLocale::German, QLocale::Germany)},
        {"com.quenzo.pro", "Pro", 0.99, QLocale(QLocale::English, QLocale::UnitedStates)}};
    const auto results = query();
    ASSERT_EQ(store.requests.size(), 1u);
    EXPECT_EQ(store.requests[0], QStringList({"com.quenzo.pro", "com.quenzo.team"}));
    ASSERT_EQ(results.size(), 1u);
    const auto* products = std::get_if<QList<StoreProduct>>(&results[0]);
    ASSERT_NE(products, nullptr);
    ASSERT_EQ(products->size(), 2);
    EXPECT_EQ(products->at(0).productIdentifier, "com.quenzo.team");
    // The format follows the locale of the product and not that of the machine. The German 4.99
    // gets a comma, a no-break space and the euro sign behind it; the American 0.99 keeps its
    // point and has the dollar sign in front.
    EXPECT_EQ(IAPManager::getPriceFormatted(products->at(0)), QString("4,99\u00a0\u20ac"));
    EXPECT_EQ(IAPManager::getPriceFormatted(products->at(1)), QString("$0.99"));
}

TEST_F(IAPManagerTest, AFailedRequestGivesProductRequestFailed) {
    // No list is prepared, because a request is started even for an empty one and so can fail.
    store.answer = ScriptedStore::Answer::failure;
    const auto results = query();
    ASSERT_EQ(results.size(), 1u);
    // The store's own message does not come through: the result carries just the error value, and
    // the text for the user is looked up from that.
    EXPECT_EQ(error(results[0]), IAPManagerError::productRequestFailed);
    EXPECT_EQ(localizedDescription(IAPManagerError::productRequestFailed),
              "Unable to fetch available In-App Purchase products at the moment.");
}

TEST_F(IAPManagerTest, ErrorDescriptions) {
    EXPECT_EQ(localizedDescription(IAPManagerError::noProductIDsFound),
              "No In-App Purchase product identifiers were found.");
    EXPECT_EQ(localizedDescription(IAPManagerError::noProductsFound),
              "No In-App Purchases were found.");
    // The queries in these tests do not give this error, so its text is checked directly.
    EXPECT_EQ(localizedDescription(IAPManagerError::paymentWasCancelled),
              "In-App Purchase process was cancelled.");
}

} // namespace
