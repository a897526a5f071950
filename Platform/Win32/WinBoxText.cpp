/*
 * Wraps text into lines that fit a width, measuring each character with a caller-given advance,
 * and shortens a long result to a line budget. WrapBoxText splits the text at newlines and hands
 * each piece to WrapLine, which breaks greedily after spaces or slashes. It then swaps middle
 * lines for "..." and joins the lines with newlines.
 */
#include "Platform/Win32/WinBoxText.h"

#include <algorithm>
#include <vector>

namespace win32 {

namespace {

bool IsBreak(wchar_t c)
{
    return c == L' ' || c == L'/';
}

// Lays out one line of the text (no '\n' in it) into `lines`.
void WrapLine(const std::wstring& text, const std::function<int(wchar_t)>& advance, int maxWidth,
              std::vector<std::wstring>& lines)
{
    // Negative advances count as zero here as at the running sum, so the width recomputed after a
    // break matches it.
    const auto widthOf = [&](const std::wstring& part) {
        int width = 0;
        for (wchar_t c : part)
            width += std::max(advance(c), 0);
        return width;
    };
    // Trailing spaces are trimmed, so a line broken after a blank does not end in one.
    const auto put = [&](std::wstring line) {
        while (!line.empty() && line.back() == L' ')
            line.pop_back();
        lines.push_back(line);
    };
    std::wstring line;
    int width = 0;
    std::size_t breakAfter = 0; // the length up to the line's last break; 0 when it has none
    for (wchar_t c : text) {
        const int w = std::max(advance(c), 0);
        bool brokenAtBlank = false;
        // This loops because the part kept after a break may still be too wide. An empty line
        // takes any character, so one wider than maxWidth still stands alone. With width 5 and
        // every advance 1, "ab/cdef" breaks at 'e' into "ab/" and then "cdef".
        while (!line.empty() && width + w > maxWidth) {
            brokenAtBlank = c == L' ';
            if (brokenAtBlank || breakAfter == 0 || breakAfter == line.size()) {
                put(line);
                line.clear();
            } else {
                put(line.substr(0, breakAfter));
                line.erase(0, breakAfter);
            }
            width = widthOf(line);
            breakAfter = 0;
        }
        // The space that forced the break is dropped, so it does not start the next line.
        if (brokenAtBlank)
            continue;
        line.push_back(c);
        width += w;
        if (IsBreak(c))
            breakAfter = line.size();
    }
    put(line);
}

} // namespace

std::wstring WrapBoxText(const std::wstring& text, const std::function<int(wchar_t)>& advance, int maxWidth,
                         int maxLines)
{
    std::vector<std::wstring> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(text.find(L'\n', start), text.size());
        WrapLine(text.substr(start, end - start), advance, maxWidth, lines);
        if (end == text.size())
            break;
        start = end + 1;
    }
    // Budgets below 3 never trim. For maxLines 4, head is 1 and tail is 2, which keeps the first
    // line, then "...", then the last two.
    if (maxLines >= 3 && lines.size() > static_cast<std::size_t>(maxLines)) {
        const std::size_t head = static_cast<std::size_t>(maxLines - 1) / 2;
        const std::size_t tail = static_cast<std::size_t>(maxLines - 1) - head;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(head),
                    lines.end() - static_cast<std::ptrdiff_t>(tail));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(head), L"...");
    }
    std::wstring laidOut;
    for (std::size_t i = 0; i < lines.size(); ++i)
        laidOut += (i ? L"\n" : L"") + lines[i];
    return laidOut;
}

} // namespace win32
