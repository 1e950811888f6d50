/*
 * Reads, checks and writes the settings record as one fixed-size block, and moves file names into
 * and out of its string fields. ReadSettingsFile filters by file size first. TakeOverSettings then
 * checks the header words in the raw bytes before copying anything, so a rejected file leaves dst
 * as it was. The name helpers store full UTF-8 names cut to fit the field, and read back names
 * that are not UTF-8 as CP1252.
 */
#include "common/Settings.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/FileWrite.h"
#include "common/TextTable.h"

namespace vadrix {

bool TakeOverSettings(TSettings& dst, std::span<const std::uint8_t> stored) {
    if (stored.size() != TSettings::kSize) return false;
    // The header words are read from the raw bytes, not from dst, so any mismatch returns before
    // dst is touched.
    if (ReadLe<std::uint32_t>(stored, offsetof(TSettings, RecordVersion)) != TSettings::kVersion)
        return false;
    if (ReadLe<std::uint32_t>(stored, offsetof(TSettings, Magic)) != TSettings::kMagic)
        return false;
    if (ReadLe<std::uint32_t>(stored, offsetof(TSettings, RecordSize)) != TSettings::kSize)
        return false;
    std::memcpy(&dst, stored.data(), TSettings::kSize);
    // Only the view block falls back to its defaults on a version mismatch; the rest of the record
    // is kept.
    if (dst.View.Version != TViewBlock::kVersion) dst.View = TViewBlock{};
    return true;
}

bool ReadSettingsFile(const std::filesystem::path& file, TSettings& dst) {
    std::error_code ec;
    // A settings file of any other size is not ours; do not even read it.
    if (!std::filesystem::is_regular_file(file, ec) ||
        std::filesystem::file_size(file, ec) != TSettings::kSize || ec)
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // One byte more than the record is asked for: a file that grew after the size check yields
    // 3793 bytes, and TakeOverSettings refuses it.
    std::vector<std::uint8_t> bytes(TSettings::kSize + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return TakeOverSettings(dst, bytes);
}

std::filesystem::path FullFileName(const std::filesystem::path& file) {
    if (file.empty() || file.is_absolute()) return file;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    // If absolute() fails, the name is kept as given; otherwise "." and ".." parts are folded, so
    // /a/./b/../s.dat becomes /a/s.dat.
    return ec ? file : full.lexically_normal();
}

void StoreFileName(PString<256>& field, const std::filesystem::path& file) {
    StoreTypedName(field, FullFileName(file).string());
}

void StoreTypedName(PString<256>& field, std::string_view name) {
    field.assign(Utf8Prefix(name, field.chars.size()));
}

std::filesystem::path StoredFileName(const PString<256>& field) {
    const std::string_view name = field.view();
    return IsUtf8(name) ? std::string(name) : Cp1252ToUtf8(name);
}

std::int32_t LanguageOfLocale(std::string_view localeName) {
    // OR-ing 0x20 folds ASCII capitals, so "DE" matches. A third character must end the code, so
    // "de_AT" is German but "deu" is English.
    const bool german = localeName.size() >= 2 && (localeName[0] | 0x20) == 'd' &&
                        (localeName[1] | 0x20) == 'e' &&
                        (localeName.size() == 2 ||
                         std::string_view("_-.@").find(localeName[2]) != std::string_view::npos);
    return german ? 0 : 1;
}

bool WriteSettingsFile(const std::filesystem::path& file, const TSettings& s) {
    return WriteWholeFile(file, BytesOf(s));
}

}  // namespace vadrix
