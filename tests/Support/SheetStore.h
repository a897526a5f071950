#pragma once
// One prototype sheet read into a `units` (or other kind) element of a `data` tree, and
// the prototype store over it: the fixture of every test that needs a few prototypes.
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/SheetToXml.h"
#include "Source/TD/World/UnitPrototype.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <tinyxml2.h>
#include <utility>
#include <vector>

// Sheets given as (kind, text) read into one `data` element of `document`, in order;
// the `data` element, for a prototype store.
inline tinyxml2::XMLElement* SheetsInto(tinyxml2::XMLDocument& document,
                                        std::initializer_list<std::pair<const char*, const char*>> sheets)
{
    tinyxml2::XMLElement* data = document.NewElement("data");
    document.InsertFirstChild(data);
    for (const auto& [kind, text] : sheets) {
        tinyxml2::XMLElement* sheet = document.NewElement(kind);
        data->InsertEndChild(sheet);
        SheetTextToXml(text, sheet, &document, L"test sheet");
    }
    return data;
}

struct SheetStore {
    explicit SheetStore(const std::string& text, const char* kind = "units")
    {
        data = SheetsInto(document, {{kind, text.c_str()}});
        sheet = data->FirstChildElement(kind);
        store = std::make_unique<PrototypeStore>(data);
    }
    SheetStore(const SheetStore&) = delete;
    SheetStore& operator=(const SheetStore&) = delete;

    const UnitPrototype* find(int id) const { return store->find(id); }

    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* data = nullptr;
    tinyxml2::XMLElement* sheet = nullptr;
    std::unique_ptr<PrototypeStore> store;
};

// The first tiers (type 1: what the build menu offers) of the shipped towers sheet
// "td/towers_sheet.csv", read from the current folder, ascending: one per tower family
// the content ships.
inline std::vector<int> ShippedTowerFamilies()
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* sheet = document.NewElement("towers");
    document.InsertFirstChild(sheet);
    SheetToXml("td/towers_sheet.csv", sheet, &document);
    std::vector<int> ids;
    for (const tinyxml2::XMLElement* row = sheet->FirstChildElement("unit"); row;
         row = row->NextSiblingElement("unit"))
        if (row->IntAttribute("type") == 1)
            ids.push_back(row->IntAttribute("id"));
    std::sort(ids.begin(), ids.end());
    return ids;
}
