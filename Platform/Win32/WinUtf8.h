#pragma once
// UTF-8 <-> wide conversions for the platform layer's own boundaries (argv, paths,
// environment, stderr) and the one UTF-8 decoder and encoder that the code-page calls
// share. Private to Platform/: the engine reaches the same encoder through
// WideCharToMultiByte (Core/Base's EncodeUtf8).
#include <cstddef>
#include <string>

// Invalid bytes decode as the Windows-1252 character of the byte, so nothing the
// system hands us is ever lost or rejected.
std::wstring Win32_Utf8ToWide(const std::string& text);
// The one wide-to-UTF-8 encoder: appends `size` wide characters to `out`, each value
// that is no Unicode scalar (a surrogate, above U+10FFFF) as U+FFFD, and returns how
// many were replaced.
std::size_t Win32_AppendWideAsUtf8(const wchar_t* text, std::size_t size, std::string& out);
// Code points outside Unicode (or surrogates) are written as U+FFFD.
std::string Win32_WideToUtf8(const std::wstring& text);
std::string Win32_WideToUtf8(const wchar_t* text);

// Paths are bytes: one that the system hands over (an environment folder, a listing,
// the executable's path) decodes as UTF-8 where it is, and each byte that is not, and
// each '\' (a separator to the engine, a plain byte in a name here), keeps its value as
// the lone surrogate U+DC00 + byte, which no valid text holds. Encoding gives those
// bytes back, so such a path reaches the system exactly as it came.
std::wstring Win32_PathToWide(const std::string& bytes);
std::string Win32_WideToPath(const wchar_t* path, std::size_t size);

// Decodes the UTF-8 sequence that starts `bytes` (of which `size` > 0 are there) into
// `codePoint` and returns its length; 0 when the sequence is invalid (a stray or unknown
// lead byte, a bad or missing continuation, an overlong form, a surrogate or a value
// above U+10FFFF), in which case `codePoint` is left as it was.
std::size_t Win32_DecodeUtf8(const unsigned char* bytes, std::size_t size, char32_t& codePoint);
// The Windows-1252 character of a single byte: what an invalid byte stands for.
char32_t Win32_Cp1252ToCodePoint(unsigned char byte);
// Whether `codePoint` is a Unicode scalar value (not a surrogate, not above U+10FFFF).
bool Win32_IsScalarValue(char32_t codePoint);
// Appends `codePoint` as UTF-8; the caller passes scalar values only.
void Win32_AppendUtf8(char32_t codePoint, std::string& out);
