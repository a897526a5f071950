/*
 * Keeps the game's product list and stands between it and a store. loadProducts reads Product
 * elements from XML, lets the store attach request data and asks it for product info. buy hands a
 * product to the store with this object as the one to call back. The four on... callbacks clear
 * the pending flag, record ownership, tell the product's own listener and then every result
 * receiver. Products sit in the list as unique pointers, so the Product pointers given to the
 * store keep their address as the list grows.
 */
#include "Source/TD/Purchase/PurchaseSystem.h"
#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/FileManager.h"
#include "Core/File/FileUtils.h"
#include "Source/TD/Purchase/TestStore.h"
#include <tinyxml2.h>

namespace purchase {

PurchaseSystem::PurchaseSystem() = default;

PurchaseSystem::~PurchaseSystem()
{
    // The store may still queue our products: it goes first.
    store.reset();
    products.clear();
}

void PurchaseSystem::setStore(Purchaser* replacement)
{
    // Takes ownership of replacement; the previous store is destroyed here.
    store.reset(replacement);
}

void PurchaseSystem::loadProducts(const std::wstring& path)
{
    if (!file::FileManager::Instance()->Exists(path))
        return;
    const std::string text = file::ReadUtf8TextFile(path);
    if (text.empty()) {
        GE_LOG(L"Products '%s': the file is empty or could not be read.\n") << path;
        return;
    }
    loadProductsText(text);
}

void PurchaseSystem::loadProductsText(const std::string& text)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        GE_LOG(L"Products: not a valid XML document (%s).\n") << ConvertToWide(document.ErrorName());
        return;
    }
    // Products must sit under a root element named xml; a document with any other root loads
    // nothing and logs nothing.
    const tinyxml2::XMLElement* root = document.FirstChildElement("xml");
    if (!root)
        return;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Product"); element;
         element = element->NextSiblingElement("Product")) {
        auto product = std::make_unique<Product>();
        const char* name = element->Attribute("name");
        const char* description = element->Attribute("text");
        const char* type = element->Attribute("type");
        // An attribute that is present but fails to convert drops the whole product; an absent one
        // leaves the field as a new Product has it.
        if ((name && !TryConvertToWide(name, product->name, L"product name")) ||
            (description && !TryConvertToWide(description, product->text, L"product text")))
            continue;
        // Only the exact value consumable gives type 1; a missing or other type gives 0, a product
        // that purchase and restore mark as owned.
        product->type = type && std::string(type) == "consumable" ? 1 : 0;
        if (store)
            product->requestData.reset(store->newRequestData(element));
        Product* added = product.get();
        products.push_back(std::move(product));
        // Asked only after the product is in the list, so the store gets a pointer that the list
        // owns.
        if (store)
            store->requestProductInfo(added);
    }
}

Product* PurchaseSystem::findProduct(const std::wstring& name) const
{
    for (const auto& product : products) {
        if (product->name == name)
            return product.get();
    }
    return nullptr;
}

void PurchaseSystem::buy(const std::wstring& name)
{
    Product* product = findProduct(name);
    // A second buy while the first is still pending is ignored, as are unknown names and a missing
    // or unavailable store.
    if (!product || !store || !store->isAvailable() || product->pending)
        return;
    product->pending = true;
    product->listener = nullptr;
    store->requestPurchase(product, this);
}

void PurchaseSystem::onPurchaseSuccess(Product* product)
{
    product->pending = false;
    // Consumables are never marked owned, so they can be bought again.
    if (product->type != 1)
        product->owned = 1;
    if (product->listener)
        product->listener->onPurchaseSuccess(product);
    broadcast(product, TPurchaseResult::PurchaseSuccess);
}

void PurchaseSystem::onPurchaseFail(Product* product)
{
    product->pending = false;
    if (product->listener)
        product->listener->onPurchaseFail(product);
    broadcast(product, TPurchaseResult::PurchaseFail);
}

void PurchaseSystem::onRestoreSuccess(Product* product)
{
    // A consumable is used up once bought: there is nothing to restore.
    if (product->type == 1)
        return;
    product->pending = false;
    product->owned = 1;
    if (product->listener)
        product->listener->onRestoreSuccess(product);
    broadcast(product, TPurchaseResult::RestoreSuccess);
}

void PurchaseSystem::onRestoreFail(Product* product)
{
    product->pending = false;
    if (product->listener)
        product->listener->onRestoreFail(product);
    broadcast(product, TPurchaseResult::RestoreFail);
}

void PurchaseSystem::addResultReceiver(const void* key, const ResultReceiver& receiver)
{
    // The same key replaces the earlier receiver; the map keeps its own clone, not the caller's
    // object.
    receivers[key] = std::shared_ptr<ResultReceiver>(receiver.Clone());
}

void PurchaseSystem::removeResultReceiver(const void* key)
{
    receivers.erase(key);
}

void PurchaseSystem::broadcast(Product* product, int code)
{
    const TPurchaseResult result{product, code};
    // A receiver may add or remove receivers while it is told: walk a copy.
    const auto current = receivers;
    // The copy holds the same shared pointers, so a receiver removed during the walk lives until
    // the walk ends.
    for (const auto& [key, receiver] : current)
        (*receiver)(result);
}

} // namespace purchase
