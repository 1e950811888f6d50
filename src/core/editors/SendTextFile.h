#pragma once
// The text forms of send telegrams and send lists: the header line, the entry line, the
// data line, the telegram file (header, entry, data and shift lines) and the 401-line list
// file. Every value is read with its range; a line holding a value that does not fit is
// invalid as a whole.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/SendItems.h"

namespace vadrix {

inline constexpr int kMinHeaderSeparators = 12;
// The count of the data line: up to the bits of the whole data area (type 77 counts bits).
inline constexpr int kMaxDataLineCount = 8 * static_cast<int>(sizeof(TSendTelegram::Data));

// The type of a row read from a tabular telegram line: the telegram class its fields derive
// (type 0 when they derive none); the general parameters' type-17 option takes part.
int DerivedRowType(const TSendEntry& e, bool sequenced, int type17Option);

std::string HeaderLine(const TSendHeader& h, char sep);
// False, and the header unchanged, when the line has too few separators or any field is
// not a whole number in its range. The numbers are found from the line's end, so the name
// may hold the separator.
bool ReadHeaderLine(std::string_view line, char sep, TSendHeader& h);

std::string EntryLine(const TSendEntry& e, char sep);
// The same line, without its line end, added to s.
void AppendEntryLine(std::string& s, const TSendEntry& e, char sep);
// Takes the first line off text (up to CR LF, or LF) and reads it as an entry: the entry
// line (15 or 16 separators) or a telegram line of the log's export format (17 or more,
// which makes an active row). False, and e unchanged, when it is no entry. Rows of lists
// take types up to 76, a telegram's entry up to lastType.
bool ReadEntryLine(std::string_view& text, char sep, TSendEntry& e, int type17Option = 0,
                   int lastType = kLastListType);

// The count, then the data bytes it covers (bits of type 77, words of type 78), and every
// byte up to the last one that is not 0.
std::string DataLine(const TSendTelegram& t, char sep);
// The count and every byte of the line; the bytes behind them become 0.
bool ReadDataLine(std::string_view line, char sep, TSendTelegram& t);

// The lines of a telegram file, CR LF after each: header, entry, data and the shift of the
// information bytes.
std::string TelegramFileText(const TSendTelegram& t, char sep);
// Fewer than three lines change nothing and give false; otherwise each line that reads is
// taken, the others leave their part as it was. A file without the shift line keeps the
// shift.
bool ApplyTelegramFileText(std::string_view text, char sep, TSendTelegram& t, int type17Option = 0);

// The header line and the entry lines of all 400 rows.
std::string ListFileText(const TSendList& l, char sep);
// An empty text changes nothing and gives false. Valid entry lines fill rows from row 1;
// invalid ones are skipped; rows after the last one written keep their contents.
bool ApplyListFileText(std::string_view text, char sep, TSendList& l, int type17Option = 0);

// Whole files; false when the file cannot be read or written whole.
bool ReadTextFile(const std::filesystem::path& file, std::string& text);
bool WriteTextFile(const std::filesystem::path& file, std::string_view text);

}  // namespace vadrix
