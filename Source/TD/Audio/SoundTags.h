#pragma once
// The table of named sound effects from the sounds sheet; game and screen code play
// an effect by its name at the current profile's sound volume.
#include "Core/Base/Singletone.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Sound;

namespace k2 {

class SoundTags : public base::Singletone<SoundTags> {
public:
    struct Entry {
        Entry();
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

        std::wstring name;
        std::wstring file; // relative to "td/data/sound/"; empty: the name plays nothing
        int tag = 0;
        int number = 0;
        std::unique_ptr<Sound> sound;
    };

    SoundTags();
    ~SoundTags() override;
    std::vector<base::SingletoneBase*> GetDependencies() override;

    static SoundTags* instance() { return Instance(); }

    // Replaces the table with the sheet's lines (a missing sheet: an empty table).
    void load(const std::wstring& sheetPath);
    // Replaces the table with the lines of `text`, read as the sheet would be.
    // Rows that lack cells (read 0 or empty there) or have no name (skipped) are told
    // in a line naming `sheetPath`.
    void loadText(const std::string& text, const std::wstring& sheetPath = L"td/sounds_sheet.csv");

    // One line of the sheet as read; the sheet's reader, apart so it can be tested alone.
    struct SheetLine {
        std::wstring name;
        std::wstring file;
        int number = 0; // the cell's number truncated; missing or no int: 0
        int tag = 0;
        bool comment = false;
        int cells = 0;             // as many as the line holds
        bool unreadNumber = false; // its number or tag cell is there but reads no number (or no int)
    };
    static std::vector<SheetLine> parseSheet(const std::string& text);
    // Empties the table.
    void clear();
    // The table's entries, in sheet order.
    const std::vector<std::unique_ptr<Entry>>& entries() const { return mEntries; }
    // Restarts the first entry of that name that has a file. True when the table
    // knows the name, also when nothing plays (no file, or a sample that did not load).
    bool play(std::wstring_view name);
    // play(numberedName(prefix, number, suffix)), without the name's allocation: the
    // hits in a crowd ask for their units' sounds many times a frame.
    bool playNumbered(const wchar_t* prefix, int number, const wchar_t* suffix);
    // `prefix`, then `number` in decimal, then `suffix` ("enemy12hit"), as "%d" writes
    // it: the name of a numbered effect, without the formatter's parsing.
    static std::wstring numberedName(const wchar_t* prefix, int number, const wchar_t* suffix);

    std::map<int, int> tags; // every tag id read, with the value 2
    std::vector<int> spare;  // filled by nothing here

private:
    std::vector<std::unique_ptr<Entry>> mEntries;
    // Every name of the table, with the first of its entries that has a file (null when
    // none has): what play looks for, found by hashing once instead of comparing the
    // name with every entry. Found by a view, so a caller's name needs no string.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::wstring_view name) const { return std::hash<std::wstring_view>()(name); }
    };
    std::unordered_map<std::wstring, Entry*, NameHash, std::equal_to<>> mByName;
};

} // namespace k2
