/*
 * Turns a built font atlas into one flat byte string and back, so that a later start can load it
 * instead of building it. Going out, `encode` lays the fields end to end and `seal` puts a header
 * with size and hash before them. Coming back, `read` maps the file, `decode` checks the header
 * and hash before any field is parsed, and the stored recipe and input stamps then decide whether
 * the result still applies. The writing and reading halves share no field table, so both must name
 * the same fields in the same order and widths.
 */
#include "fonts/atlas_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <system_error>
#include <type_traits>

#include "util/file_io.hpp"

namespace oak::font_cache {
namespace {

// "OAKFONTS", then the format version: a file of another version is
// rebuilt, never read.
constexpr char kMagic[8] = {'O', 'A', 'K', 'F', 'O', 'N', 'T', 'S'};
constexpr std::uint32_t kVersion = 1;
// 28 bytes, summed by hand because the fields are written one after another without padding.
constexpr std::size_t kHeaderSize = sizeof(kMagic) + 4 + 8 + 8;  // magic, version, body size, body hash

// Far beyond any atlas the program builds; a larger value is damage.
constexpr std::uint32_t kMaxSide = 16384;
constexpr std::uint32_t kMaxFonts = 64;
// 1 GiB of pixels at the largest sides, plus 64 MiB for the tables and strings.
constexpr std::uint64_t kMaxFileSize = std::uint64_t{kMaxSide} * kMaxSide * 4 + (64u << 20);

// Catches damage that leaves the structure readable (a flipped pixel or
// glyph coordinate); reads eight bytes at a time so a warm start stays cheap.
std::uint64_t hash_bytes(std::string_view bytes) {
  // Starting from the length makes inputs that differ only in trailing zero bytes start from
  // different values.
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    // Copied out because the body need not start on an eight-byte boundary: in the file it begins
    // at byte 28.
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    h = (h ^ w) * 0x100000001B3ull;
    // Multiplication carries changes only towards higher bits; the shift brings them back down
    // before the next word.
    h ^= h >> 29;
  }
  // The last zero to seven bytes. Without the cast a byte of 0x80 or more could be sign-extended
  // and flip all the upper bits.
  for (; i < bytes.size(); ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 0x100000001B3ull;
  return h ^ (h >> 32);
}

class Writer {
 public:
  template <class T>
  void put(T value) {
    // The value's bytes go out as they lie in memory, so the file follows the byte order of the
    // machine that wrote it.
    static_assert(std::is_trivially_copyable_v<T>);
    out_.append(reinterpret_cast<const char*>(&value), sizeof(T));
  }
  void put_bytes(const void* data, std::size_t n) { out_.append(static_cast<const char*>(data), n); }
  void put_string(std::string_view s) {
    put(static_cast<std::uint32_t>(s.size()));
    put_bytes(s.data(), s.size());
  }
  std::string& out() { return out_; }

 private:
  std::string out_;
};

// Every read checks that the bytes are there; the first failure makes
// every later read fail too.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  template <class T>
  bool get(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    // Assigns and returns false in one go; `value` is left untouched.
    if (!ok_ || in_.size() < sizeof(T)) return ok_ = false;
    std::memcpy(&value, in_.data(), sizeof(T));
    in_.remove_prefix(sizeof(T));
    return true;
  }
  // The next `n` bytes, in place.
  bool take(std::size_t n, std::string_view& out) {
    // `out` points into the reader's input and is good only as long as that input is.
    if (!ok_ || in_.size() < n) return ok_ = false;
    out = in_.substr(0, n);
    in_.remove_prefix(n);
    return true;
  }
  bool get_string(std::string& s) {
    std::uint32_t n = 0;
    if (!get(n) || in_.size() < n) return ok_ = false;
    s.assign(in_.data(), n);
    in_.remove_prefix(n);
    return true;
  }
  // A count of items of at least `item_size` bytes each, which the rest of
  // the bytes can hold.
  bool get_count(std::uint32_t& n, std::size_t item_size) {
    // Keeps a damaged count from causing a huge resize. With 100 bytes left and 42-byte items, 2
    // passes (84) and 3 fails (126). The product is taken in 64 bits so that it cannot wrap back
    // to a small number.
    if (!get(n) || static_cast<std::uint64_t>(n) * item_size > in_.size()) return ok_ = false;
    return true;
  }
  bool ok() const { return ok_; }
  bool at_end() const { return ok_ && in_.empty(); }

 private:
  std::string_view in_;
  bool ok_ = true;
};

bool finite(float f) { return std::isfinite(f); }
// NaN fails both comparisons, so it is refused without a separate check.
bool is_uv(float f) { return f >= 0.0f && f <= 1.0f; }

void put_stamp(Writer& w, const FileStamp& s) {
  w.put<std::uint8_t>(s.exists);
  w.put(s.device);
  w.put(s.inode);
  w.put(s.size);
  w.put(s.modified_ns);
}

bool get_stamp(Reader& r, FileStamp& s) {
  std::uint8_t exists = 0;
  // Anything but 0 or 1 must be caught here, since the conversion to bool would turn it into true.
  if (!r.get(exists) || exists > 1) return false;
  s.exists = exists;
  return r.get(s.device) && r.get(s.inode) && r.get(s.size) && r.get(s.modified_ns);
}

// 42 bytes, exactly what `put_glyph` writes. A new glyph field must be added here, there and in
// `get_glyph`, and calls for a new `kVersion`.
constexpr std::size_t kGlyphBytes = 4 + 1 + 1 + 9 * 4;

void put_glyph(Writer& w, const Glyph& g) {
  w.put(g.codepoint);
  w.put<std::uint8_t>(g.colored);
  w.put<std::uint8_t>(g.visible);
  for (float f : {g.advance_x, g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1}) w.put(f);
}

bool get_glyph(Reader& r, Glyph& g) {
  std::uint8_t colored = 0, visible = 0;
  if (!r.get(g.codepoint) || !r.get(colored) || !r.get(visible)) return false;
  // Same order as the list in `put_glyph`; two swapped floats would still pass the checks.
  for (float* f : {&g.advance_x, &g.x0, &g.y0, &g.x1, &g.y1, &g.u0, &g.v0, &g.u1, &g.v1})
    if (!r.get(*f) || !finite(*f)) return false;
  g.colored = colored;
  g.visible = visible;
  return g.codepoint <= 0x10FFFF && colored <= 1 && visible <= 1 && is_uv(g.u0) && is_uv(g.v0) && is_uv(g.u1) &&
         is_uv(g.v1);
}

bool decode_body(Reader& r, Atlas& a) {
  std::uint32_t n = 0;
  // The smallest input is 37 bytes: the length of an empty path, the `exists` byte and 32 for the
  // rest of the stamp.
  if (!r.get_string(a.recipe) || !r.get_count(n, 4 + 1 + 32)) return false;
  a.inputs.resize(n);
  for (Input& in : a.inputs)
    if (!r.get_string(in.path) || !get_stamp(r, in.stamp)) return false;

  if (!r.get(a.width) || !r.get(a.height)) return false;
  // Must come before the multiplication below, which it holds to 1 GiB.
  if (a.width == 0 || a.height == 0 || a.width > kMaxSide || a.height > kMaxSide) return false;
  std::string_view pixels;
  if (!r.take(std::size_t{a.width} * a.height * 4, pixels)) return false;
  // The atlas needs its own copy, because the mapping ends when `read` returns.
  a.rgba.assign(pixels.begin(), pixels.end());

  if (!r.get_count(n, 4)) return false;
  a.extra_uvs.resize(n);
  for (float& f : a.extra_uvs)
    if (!r.get(f) || !is_uv(f)) return false;

  // A font takes at least 24 bytes: five 4-byte fields and its glyph count. `n` is reused for that
  // glyph count inside the loop, which is fine because the loop runs over the already resized
  // `a.fonts`.
  if (!r.get_count(n, 5 * 4 + 4) || n == 0 || n > kMaxFonts) return false;
  a.fonts.resize(n);
  for (Font& font : a.fonts) {
    if (!r.get(font.size) || !r.get(font.ascent) || !r.get(font.descent) || !r.get(font.fallback_char) ||
        !r.get(font.ellipsis_char) || !r.get_count(n, kGlyphBytes))
      return false;
    if (!finite(font.size) || font.size <= 0 || !finite(font.ascent) || !finite(font.descent)) return false;
    font.glyphs.resize(n);
    for (Glyph& g : font.glyphs)
      if (!get_glyph(r, g)) return false;
  }
  return r.at_end();
}

// The file's bytes, mapped rather than read: it is read on every start, and
// a copy would cost as much again in fresh memory.
class MappedFile {
 public:
  explicit MappedFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    // A zero length is turned away here because mmap refuses it; such a file then looks the same
    // as a missing one.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) <= kMaxFileSize) {
      // The mapping stays valid after the descriptor is closed below.
      void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | kPopulate, fd, 0);
      if (p != MAP_FAILED) {
        data_ = p;
        size_ = static_cast<std::size_t>(st.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_) ::munmap(data_, size_);
  }
  // A copy would unmap the same range a second time.
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Empty when the file could not be mapped. The file is replaced only by
  // renaming a new one over it, so the mapped bytes never change under us.
  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
#if defined(MAP_POPULATE)
  static constexpr int kPopulate = MAP_POPULATE;  // one fault for the whole file, not one per page
#else
  static constexpr int kPopulate = 0;
#endif
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

std::string encode(const Atlas& a) {
  Writer body;
  body.put_string(a.recipe);
  body.put(static_cast<std::uint32_t>(a.inputs.size()));
  for (const Input& in : a.inputs) {
    body.put_string(in.path);
    put_stamp(body, in.stamp);
  }
  body.put(a.width);
  body.put(a.height);
  // No length is written: `decode_body` works it out as width * height * 4. `rgba` must hold
  // exactly that many bytes, or every later field is read from the wrong place.
  body.put_bytes(a.rgba.data(), a.rgba.size());
  body.put(static_cast<std::uint32_t>(a.extra_uvs.size()));
  for (float f : a.extra_uvs) body.put(f);
  body.put(static_cast<std::uint32_t>(a.fonts.size()));
  for (const Font& font : a.fonts) {
    body.put(font.size);
    body.put(font.ascent);
    body.put(font.descent);
    body.put(font.fallback_char);
    body.put(font.ellipsis_char);
    body.put(static_cast<std::uint32_t>(font.glyphs.size()));
    for (const Glyph& g : font.glyphs) put_glyph(body, g);
  }

  return seal(body.out());
}

std::string seal(std::string_view body) {
  Writer file;
  file.put_bytes(kMagic, sizeof(kMagic));
  file.put(kVersion);
  file.put(static_cast<std::uint64_t>(body.size()));
  file.put(hash_bytes(body));
  file.put_bytes(body.data(), body.size());
  // `out()` returns a reference, so without the move the whole file would be copied.
  return std::move(file.out());
}

std::optional<Atlas> decode(std::string_view bytes) {
  // The size test comes first; the comparison and both `substr` calls rely on it.
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return std::nullopt;
  Reader header(bytes.substr(sizeof(kMagic), kHeaderSize - sizeof(kMagic)));
  std::uint32_t version = 0;
  std::uint64_t body_size = 0, body_hash = 0;
  // The three results can be ignored because a failure sticks in the reader and `ok()` reports it
  // below.
  header.get(version);
  header.get(body_size);
  header.get(body_hash);
  const std::string_view body = bytes.substr(kHeaderSize);
  // The size must match exactly: a 1000-byte file has to claim a body of 972. The hash is tested
  // last, as it alone has to walk the whole body.
  if (!header.ok() || version != kVersion || body_size != body.size() || hash_bytes(body) != body_hash)
    return std::nullopt;
  Atlas atlas;
  Reader r(body);
  // A failure part way leaves `atlas` half filled, so it is dropped whole.
  if (!decode_body(r, atlas)) return std::nullopt;
  return atlas;
}

std::optional<Atlas> read(const std::filesystem::path& file, std::string_view recipe) {
  const MappedFile mapped(file);
  std::optional<Atlas> atlas = decode(mapped.bytes());
  // An unmapped file gives empty bytes, which `decode` refuses, so it needs no case of its own.
  // The recipe is compared before the loop below stamps each input again.
  if (!atlas || atlas->recipe != recipe) return std::nullopt;
  for (const Input& in : atlas->inputs)
    if (FileStamp::of(in.path) != in.stamp) return std::nullopt;
  return atlas;
}

Status write(const std::filesystem::path& file, const Atlas& atlas) {
  std::error_code ec;
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return Error{"could not create " + file.parent_path().string() + ": " + ec.message()};
  return write_file_atomically(file, encode(atlas));
}

std::vector<Input> stamp_inputs(const std::vector<std::string>& paths) {
  std::vector<Input> out;
  out.reserve(paths.size());
  // One entry for each path, duplicates included.
  for (const std::string& p : paths) out.push_back({p, FileStamp::of(p)});
  return out;
}

}  // namespace oak::font_cache
