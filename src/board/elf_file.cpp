/*
 * Turns the bytes of an ELF file into sections, segments and symbols. parse_elf looks at the
 * identification bytes first, because they set the word size and byte order that the later reads
 * depend on. Program headers come next, then section headers with their names, then the first
 * symbol table. Reader does not check its reads, so a range is tested with fits beforehand. The
 * first problem found ends the parse with an Error and no partial result.
 */
#include "board/elf_file.hpp"

#include <cstring>
#include <optional>

#include "util/file_io.hpp"

namespace oak::board {
namespace {

// Reads fixed-size fields at offsets, checked against the file's end.
class Reader {
 public:
  Reader(std::string_view bytes, bool little) : bytes_(bytes), little_(little) {}

  bool fits(std::uint64_t offset, std::uint64_t size) const {
    // Subtracts instead of adding, since the sum of two 64-bit values from the file could wrap
    // round and seem to fit. In 100 bytes, offset 90 with size 10 fits and with size 11 does not.
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }

  std::uint64_t read(std::uint64_t offset, unsigned size) const {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) {
      // Goes from the most significant byte down, which in a little-endian file is the last one:
      // bytes 34 12 give 0x1234. The size is at most 8 bytes, and the caller has checked the
      // range.
      const auto byte = static_cast<unsigned char>(bytes_[offset + (little_ ? size - 1 - i : i)]);
      value = (value << 8) | byte;
    }
    return value;
  }

  std::size_t size() const { return bytes_.size(); }
  std::string_view bytes() const { return bytes_; }

 private:
  std::string_view bytes_;
  bool little_;
};

Error cut_short(std::size_t size, const char* where) {
  return Error{"it ends at byte " + std::to_string(size) + ", inside its " + where};
}

// A NUL-ended name inside a string table that lies within the file.
std::optional<std::string> name_at(const Reader& r, std::uint64_t table, std::uint64_t table_size,
                                   std::uint64_t index) {
  // The table has already passed fits, so only the index is checked here. A name with no NUL
  // before the table's end is refused instead of running on into the bytes behind it.
  if (index >= table_size) return std::nullopt;
  const std::string_view rest = r.bytes().substr(table + index, table_size - index);
  const std::size_t end = rest.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(rest.substr(0, end));
}

// A section header as stored: name is an offset into the table of section names, and a symbol
// table's link is the index of the section that holds its names.
struct RawSection {
  std::uint32_t name = 0;
  std::uint32_t type = 0;
  std::uint64_t flags = 0, address = 0, offset = 0, size = 0, entry_size = 0;
  std::uint32_t link = 0;
};

}  // namespace

Result<ElfFile> parse_elf(std::string_view bytes) {
  if (bytes.size() < 16 || std::memcmp(bytes.data(), "\x7f" "ELF", 4) != 0) return Error{"not an ELF file"};
  const auto cls = static_cast<unsigned char>(bytes[4]);
  const auto order = static_cast<unsigned char>(bytes[5]);
  if (cls != 1 && cls != 2) return Error{"its class byte is " + std::to_string(cls) + ", neither 32- nor 64-bit"};
  if (order != 1 && order != 2) return Error{"its byte order is unknown (" + std::to_string(order) + ")"};
  const bool wide = cls == 2;
  const Reader r(bytes, order == 1);
  // Addresses, offsets and sizes have this width, which also moves the fields behind them; hence
  // the pairs of offsets below.
  const unsigned word = wide ? 8 : 4;
  const std::uint64_t header_size = wide ? 64 : 52;
  if (!r.fits(0, header_size)) return cut_short(bytes.size(), "ELF header");

  ElfFile elf;
  elf.is_64 = wide;
  elf.machine = static_cast<std::uint16_t>(r.read(18, 2));
  const std::uint64_t ph_offset = r.read(wide ? 32 : 28, word);
  const std::uint64_t sh_offset = r.read(wide ? 40 : 32, word);
  const std::uint64_t ph_entry = r.read(wide ? 54 : 42, 2);
  const std::uint64_t ph_count = r.read(wide ? 56 : 44, 2);
  const std::uint64_t sh_entry = r.read(wide ? 58 : 46, 2);
  std::uint64_t sh_count = r.read(wide ? 60 : 48, 2);
  std::uint64_t names_index = r.read(wide ? 62 : 50, 2);

  const std::uint64_t ph_min = wide ? 56 : 32;
  if (ph_count > 0) {
    // Larger entries are accepted, with the file's own entry size as the stride; in smaller ones
    // the reads would run past the entry. The product below cannot overflow, as both factors are
    // 16-bit values.
    if (ph_entry < ph_min) return Error{"its program headers are " + std::to_string(ph_entry) + " bytes each"};
    if (!r.fits(ph_offset, ph_entry * ph_count)) return cut_short(bytes.size(), "program headers");
    for (std::uint64_t i = 0; i < ph_count; ++i) {
      const std::uint64_t at = ph_offset + i * ph_entry;
      ElfSegment s;
      s.type = static_cast<std::uint32_t>(r.read(at, 4));
      s.virtual_address = r.read(at + (wide ? 16 : 8), word);
      s.physical_address = r.read(at + (wide ? 24 : 12), word);
      s.file_size = r.read(at + (wide ? 32 : 16), word);
      s.memory_size = r.read(at + (wide ? 40 : 20), word);
      elf.segments.push_back(s);
    }
  }

  // A file without section headers is accepted, with its segments alone.
  if (sh_offset == 0) return elf;
  const std::uint64_t sh_min = wide ? 64 : 40;
  if (sh_entry < sh_min) return Error{"its section headers are " + std::to_string(sh_entry) + " bytes each"};
  // One header must fit before the count is known, because raw_at(0) may have to supply it.
  if (!r.fits(sh_offset, sh_entry)) return cut_short(bytes.size(), "section headers");
  const auto raw_at = [&](std::uint64_t i) {
    const std::uint64_t at = sh_offset + i * sh_entry;
    RawSection s;
    s.name = static_cast<std::uint32_t>(r.read(at, 4));
    s.type = static_cast<std::uint32_t>(r.read(at + 4, 4));
    s.flags = r.read(at + 8, word);
    s.address = r.read(at + (wide ? 16 : 12), word);
    s.offset = r.read(at + (wide ? 24 : 16), word);
    s.size = r.read(at + (wide ? 32 : 20), word);
    s.link = static_cast<std::uint32_t>(r.read(at + (wide ? 40 : 24), 4));
    s.entry_size = r.read(at + (wide ? 56 : 36), word);
    return s;
  };
  // Many sections: the real counts live in the null section's header.
  const RawSection first = raw_at(0);
  if (sh_count == 0) sh_count = first.size;
  if (names_index == 0xffff) names_index = first.link;
  // Dividing avoids a product that could overflow, and the check also bounds the reserve below.
  // With 188 bytes left and 64-byte headers, 2 sections pass and 3 do not.
  if (sh_count > (bytes.size() - sh_offset) / sh_entry) return cut_short(bytes.size(), "section headers");
  std::vector<RawSection> raw;
  raw.reserve(sh_count);
  // The null section stays in raw, so section indexes from the file can be used on it directly.
  for (std::uint64_t i = 0; i < sh_count; ++i) raw.push_back(raw_at(i));

  const auto table_of = [&](std::uint64_t index, const char* what) -> Result<RawSection> {
    if (index >= raw.size()) return Error{std::string("its ") + what + " is section " + std::to_string(index) +
                                          " of " + std::to_string(raw.size())};
    const RawSection& t = raw[index];
    // A no-bits section takes up no room in the file, so it cannot hold a table.
    if (t.type == kSectionNoBits || !r.fits(t.offset, t.size)) return cut_short(bytes.size(), what);
    return t;
  };
  const auto names = table_of(names_index, "table of section names");
  if (!names) return names.error();
  for (std::uint64_t i = 1; i < raw.size(); ++i) {
    const RawSection& s = raw[i];
    auto name = name_at(r, names->offset, names->size, s.name);
    if (!name) return Error{"section " + std::to_string(i) + " has no name in the table of section names"};
    elf.sections.push_back({std::move(*name), s.type, s.flags, s.address, s.size});
  }

  constexpr std::uint32_t kSymbolTable = 2;  // SHT_SYMTAB
  for (const RawSection& s : raw) {
    if (s.type != kSymbolTable) continue;
    const std::uint64_t entry = wide ? 24 : 16;
    if (s.entry_size != entry) return Error{"its symbols are " + std::to_string(s.entry_size) + " bytes each"};
    if (!r.fits(s.offset, s.size)) return cut_short(bytes.size(), "symbol table");
    const auto strings = table_of(s.link, "symbol names");
    if (!strings) return strings.error();
    // Skips the null symbol and ignores a tail shorter than one entry. With 24-byte entries and a
    // size of 72, symbols 1 and 2 are read.
    for (std::uint64_t at = s.offset + entry; at + entry <= s.offset + s.size; at += entry) {
      ElfSymbol sym;
      const auto name = static_cast<std::uint32_t>(r.read(at, 4));
      if (wide) {
        // The low four bits are the type; the high four hold the binding.
        sym.type = static_cast<std::uint8_t>(r.read(at + 4, 1) & 0xf);
        sym.section = static_cast<std::uint16_t>(r.read(at + 6, 2));
        sym.value = r.read(at + 8, 8);
        sym.size = r.read(at + 16, 8);
      } else {
        sym.value = r.read(at + 4, 4);
        sym.size = r.read(at + 8, 4);
        sym.type = static_cast<std::uint8_t>(r.read(at + 12, 1) & 0xf);
        sym.section = static_cast<std::uint16_t>(r.read(at + 14, 2));
      }
      auto text = name_at(r, strings->offset, strings->size, name);
      if (!text) return Error{"a symbol's name lies outside its table of names"};
      sym.name = std::move(*text);
      elf.symbols.push_back(std::move(sym));
    }
    // Later symbol tables are not read.
    break;
  }
  return elf;
}

Result<ElfFile> read_elf(const std::string& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return bytes.error();
  return parse_elf(*bytes);
}

}  // namespace oak::board
