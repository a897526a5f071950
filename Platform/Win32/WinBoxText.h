#pragma once
// A message box's text laid out for the screen it shows on. SDL's box draws each line
// of its text as wide as it is, so one long line (an unbroken path) would reach far
// past the screen's edges, and many lines past its bottom. Private to Platform/.
#include <functional>
#include <string>

namespace win32 {

// `text` with line breaks put in so that no line is wider than `maxWidth`, each
// character as wide as `advance` says: a line breaks after its last blank or '/' that
// keeps it narrow enough (a blank there goes), and a run without either (a long name)
// breaks where it must. The text's own line breaks stay. When more than `maxLines`
// lines come out, the middle ones give way to a line "...".
std::wstring WrapBoxText(const std::wstring& text, const std::function<int(wchar_t)>& advance, int maxWidth,
                         int maxLines);

} // namespace win32
