/*
 * Builds the spell table from a ';'-separated sheet, one definition for each row that is neither
 * blank nor marked "#". The constructor reads the file and hands its text to parse, which logs
 * short rows one by one and all over-long rows in one closing line. parse also loads both button
 * pictures of each row. find scans the definitions in file order, and the destructor empties them
 * through clear.
 */
#include "Source/TD/Towers/SpellTable.h"

#include "Core/Base/CsvLineTokenizer.h"
#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/FileUtils.h"
#include "Core/Render/Image.h"
#include "Source/TD/World/TDFrameEntry.h"

#include <cstdlib>

namespace {

std::shared_ptr<render::Image> LoadPicture(const std::string& path)
{
    // An empty path or one that cannot be widened gives a null picture, so the definition's
    // texture stays empty.
    std::wstring name;
    if (path.empty() || !TryConvertToWide(path, name, L"spell picture path"))
        return nullptr;
    return LoadImageHandle(GameRenderer(), name, nullptr);
}

} // namespace

SpellTable::SpellTable(const std::wstring& path)
{
    const std::string text = file::ReadUtf8TextFile(path);
    if (text.empty()) {
        GE_LOG(L"Spell sheet '%s' is missing or empty: no spells.\n") << path;
        return;
    }
    parse(text, path);
}

SpellTable::~SpellTable()
{
    clear();
}

void SpellTable::parse(const std::string& text, const std::wstring& path)
{
    // number counts every line, blank and "#" ones too, so the line numbers in log lines are the
    // file's own.
    CsvLineTokenizer lines(text, '\n', true);
    std::string line;
    int number = 0, extraRows = 0, firstExtra = 0;
    while (lines.NextToken(&line)) {
        ++number;
        Trim(line);
        // A '\r' left by CRLF endings is dropped, so that the last cell of the row parses cleanly.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> cells;
        CsvLineTokenizer tokens(line, ';', false);
        std::string cell;
        while (tokens.NextToken(&cell))
            cells.push_back(cell);
        // Cell 0 is only the skip marker; any other value in it is ignored.
        if (!cells.empty() && cells[0] == "#")
            continue;
        // Every number cell of a row is its own: a cell the row lacks reads 0.
        auto number_at = [&cells](size_t i) { return i < cells.size() ? std::atoi(cells[i].c_str()) : 0; };
        auto text_at = [&cells](size_t i) { return i < cells.size() ? cells[i] : std::string(); };
        // A row without its gem price would sell the instant recharge for nothing: said too.
        if (cells.size() < 6)
            GE_LOG(L"Spell sheet '%s', line %d: %d cells of 6; the missing ones read 0 or empty.\n")
                << path << number << static_cast<int>(cells.size());
        // Over-long rows are counted and not logged each time; the first one's line is kept for
        // the single summary.
        if (cells.size() > 6 && extraRows++ == 0)
            firstExtra = number;
        auto* definition = new SpellDefinition;
        // For example, "x;12;a.png;b.png;7;30" gives prototype 12, pictures a.png and b.png, spell
        // 7 and gem price 30. atoi reads a non-numeric cell as 0.
        definition->prototypeId = number_at(1);
        definition->image = text_at(2);
        definition->image2 = text_at(3);
        definition->spellId = number_at(4);
        definition->gemPrice = number_at(5);
        definition->texture = LoadPicture(definition->image);
        definition->texture2 = LoadPicture(definition->image2);
        // parse appends, so parsing a second sheet can repeat a spell id; find then returns the
        // earlier row.
        definitions.push_back(definition);
    }
    if (extraRows)
        GE_LOG(
            L"Spell sheet '%s': %d rows (the first on line %d) have more than 6 cells; the extra cells are "
            L"ignored.\n")
            << path << extraRows << firstExtra;
}

const SpellDefinition* SpellTable::find(int spellId) const
{
    // A linear scan in file order: of duplicate spell ids only the first is ever found.
    for (const SpellDefinition* definition : definitions)
        if (definition->spellId == spellId)
            return definition;
    return nullptr;
}

void SpellTable::clear()
{
    definitions.clear();
}
