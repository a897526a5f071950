// The product list, purchases through the simulated store, and the broadcast of the
// store's answers.
#include "Source/TD/Purchase/PurchaseSystem.h"
#include "Core/Base/StringEncoding.h"
#include "Core/Base/Task.h"
#include "Core/Render/Math/Random.h"
#include "Source/TD/Purchase/TestStore.h"
#include "tests/File/FileTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using purchase::Product;
using purchase::PurchaseSystem;
using purchase::TestStore;

// Four Product elements are loaded: the Other element is skipped, and the second "gems" is kept as
// its own entry. "consumable" reads as type 1 and "non-consumable" as type 0.
const char* const kProducts = R"(<?xml version="1.0" encoding="utf-8"?>
<xml>
  <Product name="gems" text="A few gems" type="consumable"/>
  <Product name="health" text="Full health" type="consumable"/>
  <Product name="boost" text="Faster energy" type="non-consumable"/>
  <Other name="ignored"/>
  <Product name="gems" text="The same id again" type="consumable"/>
</xml>
)";

// Collects the broadcast as "name:code" words, and what the product listener heard.
class Receiver {
public:
    // The codes this file expects are 0 for a purchase success, 1 for a purchase fail and 3 for a
    // restore fail.
    void onResult(const TPurchaseResult& result)
    {
        heard.push_back(ConvertToNarrow(result.product->name) + ":" + std::to_string(result.code));
    }
    std::string Heard() const
    {
        // Words are joined by single spaces, and nothing heard gives "", so expected results are
        // written as plain strings.
        std::string all;
        for (const std::string& word : heard)
            all += (all.empty() ? "" : " ") + word;
        return all;
    }
    std::vector<std::string> heard;
};

// Each callback appends its own word, so both the order of the callbacks and their absence can be
// checked.
class ProductListener : public purchase::PurchaseListener {
public:
    void onPurchaseSuccess(Product*) override { heard += "success "; }
    void onPurchaseFail(Product*) override { heard += "fail "; }
    void onRestoreSuccess(Product*) override { heard += "restored "; }
    void onRestoreFail(Product*) override { heard += "restore-fail "; }
    std::string heard;
};

class PurchaseTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // The products and the store are cleared so each test starts from an empty list with no
        // store, whatever create() returns.
        TempFolderTest::SetUp();
        system = PurchaseSystem::create();
        system->products.clear();
        system->setStore(nullptr);
        // The receiver is registered under its own address as the key; TearDown removes it under
        // the same key before the fixture goes away.
        system->addResultReceiver(&receiver, base::MemberDelegate1<Receiver, const TPurchaseResult&>(
                                                 &receiver, &Receiver::onResult));
    }
    void TearDown() override
    {
        system->removeResultReceiver(&receiver);
        system->setStore(nullptr);
        system->products.clear();
        TempFolderTest::TearDown();
    }

    // The store as the game runs it: a child task of the application's task.
    TestStore* OpenStore()
    {
        // The store is not deleted here; the last test expects autoDelete to be false, with the
        // purchase system owning the store.
        auto* store = new TestStore;
        system->setStore(store);
        application.AddChild(store);
        EXPECT_EQ(application.Update(0.0f), GE_OK); // a new child joins the tree at the end of a frame
        return store;
    }

    // Runs a script of words: "buy:NAME" or "tick:SECONDS" (one frame of the task tree).
    void Run(const std::string& script)
    {
        std::istringstream words(script);
        std::string word;
        while (words >> word) {
            // For a word without a colon, find returns npos and npos + 1 wraps to 0, so the
            // argument is the whole word; such a word then fails as a bad word.
            const std::string argument = word.substr(word.find(':') + 1);
            if (word.rfind("buy:", 0) == 0)
                system->buy(ConvertToWide(argument));
            else if (word.rfind("tick:", 0) == 0)
                EXPECT_EQ(application.Update(std::stof(argument)), GE_OK);
            else
                ADD_FAILURE() << "bad script word " << word;
        }
    }

    PurchaseSystem* system = nullptr;
    Receiver receiver;
    // This is the task tree that every tick updates; OpenStore makes the store one of its
    // children.
    base::Task application{false, false, false, false};
};

TEST_F(PurchaseTest, ProductList)
{
    LogCapture log;
    // The logger stays silent here too, so a missing file is not reported.
    system->loadProducts(L"td/inapp.xml"); // missing: nothing happens
    EXPECT_TRUE(system->products.empty());
    EXPECT_EQ(log.Lines(), 0);

    // The store is opened before loading, because the loop below expects every loaded product to
    // have a price and request data already.
    OpenStore();
    Put("td/inapp.xml", kProducts);
    system->loadProducts(L"td/inapp.xml");
    ASSERT_EQ(system->products.size(), 4u);
    const Product& gems = *system->products[0];
    EXPECT_EQ(gems.name, L"gems");
    EXPECT_EQ(gems.text, L"A few gems");
    EXPECT_EQ(gems.type, 1);
    EXPECT_EQ(system->products[2]->type, 0);
    for (const auto& product : system->products) {
        EXPECT_TRUE(product->priceKnown);
        EXPECT_EQ(product->price, L"$99");
        EXPECT_NE(product->requestData, nullptr);
        EXPECT_FALSE(product->pending);
    }
    // Lookup is case-sensitive, and names from non-Product elements are never listed.
    EXPECT_EQ(system->findProduct(L"gems"), system->products[0].get()) << "the first of a name";
    EXPECT_EQ(system->findProduct(L"Gems"), nullptr);
    EXPECT_EQ(system->findProduct(L"ignored"), nullptr);

    // A file that does not parse leaves the list as it was and says so once.
    Put("td/broken.xml", "<xml><Product name=\"x\"></xml>");
    system->loadProducts(L"td/broken.xml");
    EXPECT_EQ(system->products.size(), 4u);
    // The failed parse adds one log line and leaves the four products as they were.
    EXPECT_EQ(log.Lines(), 1);
    // Without the "xml" root, or with malformed UTF-8 in a name, nothing is added.
    system->loadProductsText("<list><Product name=\"y\"/></list>");
    system->loadProductsText("<xml><Product name=\"\xff\"/></xml>");
    EXPECT_EQ(system->products.size(), 4u);
}

// Each product uses its listed price. A missing, empty or unreadable price falls back to "$99",
// and only the unreadable one is logged.
TEST_F(PurchaseTest, TheSimulatedStoreQuotesEachProductsListedPrice)
{
    LogCapture log;
    OpenStore();
    system->loadProductsText(
        R"(<xml>
  <Product name="small" text="100 gems" type="consumable" price="$0.99"/>
  <Product name="large" text="4500 gems" type="consumable" price="$29.99"/>
  <Product name="plain" text="Full health" type="consumable"/>
  <Product name="empty" text="Boost" type="non-consumable" price=""/>
)"
        "<Product name=\"broken\" text=\"Boost\" type=\"non-consumable\" price=\"\xff\"/></xml>");
    const struct {
        const wchar_t* name;
        const wchar_t* price;
    } cases[] = {{L"small", L"$0.99"},
                 {L"large", L"$29.99"},
                 {L"plain", L"$99"},
                 {L"empty", L"$99"},
                 {L"broken", L"$99"}};
    for (const auto& c : cases) {
        const Product* product = system->findProduct(c.name);
        ASSERT_NE(product, nullptr) << c.name;
        EXPECT_TRUE(product->priceKnown) << c.name;
        EXPECT_EQ(product->price, c.price) << c.name;
    }
    EXPECT_EQ(log.Lines(), 1) << "the unreadable price is named once";
}

// what labels the case in the trace, store says whether a store is opened, script is run by Run,
// and results is the expected Heard string.
struct BuyCase {
    const char* what;
    bool store;
    const char* script;
    const char* results;
};

TEST_F(PurchaseTest, BuyingThroughTheSimulatedStore)
{
    // A purchase completes once its ticks add up to a full second: 0.5 + 0.49 = 0.99 is not
    // enough, and 0.5 + 0.5 is. In the health-then-gems case, health has 1.5 s and gems 1.0 s
    // after the last tick, so both complete in that frame, health first.
    const BuyCase cases[] = {
        {"a purchase succeeds after one second of frames", true, "buy:gems tick:0.5 tick:0.49", ""},
        {"...and not before", true, "buy:gems tick:0.5 tick:0.5", "gems:0"},
        {"buying twice within a second sends one request and one result", true,
         "buy:gems tick:0.4 buy:gems tick:0.4 buy:gems tick:0.4 tick:2", "gems:0"},
        {"a frame longer than the delay completes the purchase in that frame", true, "buy:gems tick:7",
         "gems:0"},
        {"products due in one frame complete in request order", true, "buy:health tick:0.5 buy:gems tick:1",
         "health:0 gems:0"},
        {"an answered product can be bought again", true, "buy:gems tick:1 buy:gems tick:1", "gems:0 gems:0"},
        {"an unknown name does nothing", true, "buy:nothing tick:2", ""},
        {"without a store nothing happens", false, "buy:gems tick:2", ""},
    };
    for (const BuyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The store, the task children, the pending children, the products and the heard words are
        // all reset, so no case inherits another case's requests or results.
        system->setStore(nullptr);
        application.children.clear();
        application.pendingChildren.clear();
        system->products.clear();
        receiver.heard.clear();
        if (c.store)
            OpenStore();
        system->loadProductsText(kProducts);
        Run(c.script);
        EXPECT_EQ(receiver.Heard(), c.results);
        // A product may only be left pending when a store was open.
        for (const auto& product : system->products)
            EXPECT_FALSE(product->pending && !c.store);
    }
}

TEST_F(PurchaseTest, EveryRequestDrawsOneRandomNumber)
{
    OpenStore();
    system->loadProductsText(kProducts);
    // Three buys make two requests, because the second "gems" is still pending, so the counter
    // goes from 0 to 2. The next draw must then equal the first draw after resetting the counter
    // to 2.
    ResetRandomCounter(0);
    system->buy(L"gems");
    system->buy(L"gems"); // pending: no request, no draw
    system->buy(L"health");
    const float next = RandomFloat();
    ResetRandomCounter(2);
    EXPECT_EQ(next, RandomFloat());
}

TEST_F(PurchaseTest, AnswersReachTheListenerThenEveryReceiver)
{
    OpenStore();
    system->loadProductsText(kProducts);
    Product* boost = system->findProduct(L"boost");
    Product* gems = system->findProduct(L"gems");
    ProductListener listener;

    // A purchase clears the product's own listener: only the broadcast reports it.
    boost->listener = &listener;
    // The purchase clears boost's listener, so the listener hears nothing and only the receiver
    // reports "boost:0".
    Run("buy:boost tick:1");
    EXPECT_EQ(listener.heard, "");
    EXPECT_EQ(receiver.Heard(), "boost:0");
    EXPECT_EQ(boost->owned, 1) << "a non-consumable stays bought";

    // The store's other answers, told straight to the system.
    receiver.heard.clear();
    gems->listener = &listener;
    gems->pending = true;
    system->onPurchaseFail(gems);
    EXPECT_FALSE(gems->pending);
    // A restore success on a consumable adds no word to either the listener or the receiver.
    system->onRestoreSuccess(gems); // nothing to restore of a consumable
    gems->pending = true;
    system->onRestoreFail(gems);
    EXPECT_FALSE(gems->pending);
    EXPECT_EQ(gems->owned, 0);
    EXPECT_EQ(listener.heard, "fail restore-fail ");
    EXPECT_EQ(receiver.Heard(), "gems:1 gems:3");

    // Receivers are keyed: a second registration under one key replaces the first, and a
    // receiver that leaves during the broadcast does not break it.
    Receiver other;
    // The second registration under the same key replaces the first, so other hears a single
    // "gems:0" and not two.
    system->addResultReceiver(
        &other, base::MemberDelegate1<Receiver, const TPurchaseResult&>(&other, &Receiver::onResult));
    system->addResultReceiver(
        &other, base::MemberDelegate1<Receiver, const TPurchaseResult&>(&other, &Receiver::onResult));
    receiver.heard.clear();
    system->onPurchaseSuccess(gems);
    EXPECT_EQ(other.Heard(), "gems:0");
    EXPECT_EQ(receiver.Heard(), "gems:0");
    system->removeResultReceiver(&other);
    // After removal, other's words stay as they were.
    system->onPurchaseSuccess(gems);
    EXPECT_EQ(other.Heard(), "gems:0");
}

TEST_F(PurchaseTest, ShippedProductListHoldsEveryProductTheGameBuys)
{
    // This test reads the product list shipped in the build's content folder, not one written by
    // the test.
    std::filesystem::current_path(GE_BINARY_DIR "/content");
    OpenStore();
    system->loadProducts(L"td/inapp.xml");
    for (const wchar_t* name : {L"buy_100_cr", L"buy_300_cr", L"buy_500_cr", L"buy_1000_cr", L"buy_2500_cr",
                                L"buy_health", L"reset_upgrades"}) {
        const Product* product = system->findProduct(name);
        ASSERT_NE(product, nullptr) << ConvertToNarrow(name);
        EXPECT_EQ(product->type, 1) << "consumable";
        EXPECT_FALSE(product->text.empty());
    }
    for (const wchar_t* name : {L"extra_energy", L"energy_speed", L"energy_refill"}) {
        const Product* product = system->findProduct(name);
        ASSERT_NE(product, nullptr) << ConvertToNarrow(name);
        EXPECT_EQ(product->type, 0) << "bought once, then owned";
    }
    // There are seven consumables and three non-consumables, so the count of 10 means the file
    // lists no other products.
    EXPECT_EQ(system->products.size(), 10u);
}

TEST_F(PurchaseTest, TheStoreTaskDoesNotKeepTheApplicationRunning)
{
    // The second flag is true here, unlike the fixture's application. One update with only the
    // store as a child finishes this root.
    base::Task root(false, true, false, false);
    auto* store = new TestStore;
    system->setStore(store);
    root.AddChild(store);
    EXPECT_EQ(root.Update(0.1f), GE_OK);
    EXPECT_TRUE(root.finished) << "nothing but the store left: the application stops";
    EXPECT_FALSE(store->autoDelete) << "the purchase system owns the store";
}

} // namespace
