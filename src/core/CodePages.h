#pragma once
// Conversions between UTF-8 and the 8-bit code pages that backups and zip archives use.
// Characters that a code page cannot hold become '?'; so do bytes that are not valid UTF-8.
#include <string>
#include <string_view>

namespace qv {

// Windows-1252 (done by table; the five unassigned bytes map to the C1 controls U+0081 etc.).
std::string Win1252ToUtf8(std::string_view bytes);
std::string Utf8ToWin1252(std::string_view text);

// Any code page the system's converter knows ("WINDOWS-1252", "CP1251", "ISO-8859-2", ...).
// An unknown code page name gives "" and sets `ok` to false when given.
std::string CodePageToUtf8(std::string_view bytes, const std::string& codePage, bool* ok = nullptr);
std::string Utf8ToCodePage(std::string_view text, const std::string& codePage, bool* ok = nullptr);
// True when the converter knows the name.
bool IsKnownCodePage(const std::string& codePage);

// The code page the program treats as the system's 8-bit ("ANSI") code page: "WINDOWS-1252" unless set.
// SetAnsiCodePage refuses (false) a name the converter does not know and keeps the old one.
bool SetAnsiCodePage(const std::string& codePage);
std::string AnsiCodePage();
std::string AnsiToUtf8(std::string_view bytes);
std::string Utf8ToAnsi(std::string_view text);

// Zip member names without the UTF-8 flag: byte 0x15 becomes 0xA7 and bytes 0x80-0xFF are replaced by
// the archive table (OEM glyphs to their Windows-1252 bytes); other bytes stay.
std::string OemNameToAnsi(std::string_view bytes);
// OemNameToAnsi, then decoded as Windows-1252 (byte 0x81 gives "ü").
std::string OemNameToUtf8(std::string_view bytes);

}  // namespace qv
