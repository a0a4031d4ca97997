// Package::write: the entries in their fixed order, each with the same
// options (Deflate level 6, 1980-01-01 00:00:00, mode 0644, no Zip64), into
// an archive in memory. No clock, user or random value enters the bytes.
//
// Each entry is deflated whole by libdeflate (about twice as fast as zlib at
// the same level, and a little smaller) and handed to the archive already
// compressed, with its size and CRC-32: the ZIP library copies it as it is
// and writes the headers around it.
#include "fmt_ooxml/package.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

#include <fmt/format.h>

namespace fmt_ooxml::package {

namespace {

constexpr zip_uint16_t kDosTime = 0;                              // 00:00:00
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;       // 1980-01-01
constexpr zip_uint32_t kUnixMode = (0100000u | 0644u) << 16;     // a regular file, rw-r--r--

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct SourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

struct EntryRef {
  std::string name;
  std::string_view data;
};

// One entry's bytes deflated ahead of the archive.
struct Deflated {
  std::string bytes;
  std::uint64_t size = 0;  // inflated
  std::uint32_t crc = 0;
  std::size_t read_at = 0;
  zip_error_t error{};

  Deflated() { zip_error_init(&error); }
  Deflated(const Deflated&) = delete;
  Deflated& operator=(const Deflated&) = delete;
  ~Deflated() { zip_error_fini(&error); }
};

// A ZIP source that answers with data already deflated: the archive writer
// sees the method, sizes and checksum in its stat and copies the bytes
// without compressing them again.
zip_int64_t deflated_source(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* d = static_cast<Deflated*>(user);
  switch (cmd) {
    case ZIP_SOURCE_OPEN: d->read_at = 0; return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), d->bytes.size() - d->read_at);
      std::memcpy(data, d->bytes.data() + d->read_at, n);
      d->read_at += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &d->error);
      if (!st) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
      st->size = d->size;
      st->comp_size = d->bytes.size();
      st->comp_method = ZIP_CM_DEFLATE;
      st->encryption_method = ZIP_EM_NONE;
      st->crc = d->crc;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&d->error, data, len);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_READABLE;
    default: zip_error_set(&d->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

}  // namespace

std::expected<std::string, error::Error> Package::write() const {
  // A packed part's bytes are not held: writing it would lose them.
  for (const auto& [name, p] : parts_) {
    if (is_packed(name)) return std::unexpected(error::Zip{fmt::format("part {} is still packed", name.str())});
  }
  // The generated parts live here until the archive is closed.
  std::deque<std::string> generated;
  std::vector<EntryRef> entries;
  generated.push_back(content_types().to_xml());
  entries.push_back({std::string(content_types::kPartName), generated.back()});
  if (package_rels_) {
    generated.push_back(package_rels_->to_xml());
    entries.push_back({"_rels/.rels", generated.back()});
  }
  for (const auto& [name, p] : parts_) {
    entries.push_back({std::string(name.zip_entry_name()), p.data});
    if (const Relationships* r = relationships(name)) {
      generated.push_back(r->to_xml());
      entries.push_back({name.rels_part_name().substr(1), generated.back()});
    }
  }
  for (const auto& [source, r] : rels_) {
    if (part(source)) continue;
    generated.push_back(r.to_xml());
    entries.push_back({source.rels_part_name().substr(1), generated.back()});
  }
  // Without Zip64 an archive holds at most 65535 entries of less than 4 GiB.
  if (entries.size() > 0xFFFF) {
    return std::unexpected(error::Zip{fmt::format("{} entries need Zip64, which is not written", entries.size())});
  }
  for (const EntryRef& e : entries) {
    if (e.data.size() >= 0xFFFFFFFFu) {
      return std::unexpected(error::Zip{fmt::format("entry {} needs Zip64, which is not written", e.name)});
    }
  }

  // Deflate level 6 for every entry that holds bytes; an empty one goes in
  // as the library stores it.
  std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(6));
  if (!compressor) return std::unexpected(error::Zip{"cannot allocate the compressor"});
  std::deque<Deflated> deflated;
  for (const EntryRef& e : entries) {
    Deflated& d = deflated.emplace_back();
    if (e.data.empty()) continue;
    d.size = e.data.size();
    d.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, e.data.data(), e.data.size()));
    d.bytes.resize_and_overwrite(libdeflate_deflate_compress_bound(compressor.get(), e.data.size()),
                                 [&](char* p, std::size_t n) {
                                   return libdeflate_deflate_compress(compressor.get(), e.data.data(), e.data.size(), p, n);
                                 });
    if (d.bytes.empty()) return std::unexpected(error::Zip{fmt::format("entry {} did not deflate", e.name)});
  }

  zip_error_t ze;
  zip_error_init(&ze);
  std::unique_ptr<zip_source_t, SourceFree> out(zip_source_buffer_create(nullptr, 0, 0, &ze));
  if (!out) {
    std::string m = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return std::unexpected(error::Zip{std::move(m)});
  }
  zip_source_keep(out.get());  // survives the archive's close
  std::unique_ptr<zip_t, ZipDiscard> za(zip_open_from_source(out.get(), ZIP_TRUNCATE, &ze));
  if (!za) {
    std::string m = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return std::unexpected(error::Zip{std::move(m)});
  }
  zip_error_fini(&ze);
  auto fail = [&]() { return std::unexpected(error::Error(error::Zip{zip_strerror(za.get())})); };
  // Names go in as guessed: valid UTF-8 gets the UTF-8 flag, and names with
  // control characters (which the library refuses as declared UTF-8) are
  // stored as their bytes, which read back as the same text.
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const EntryRef& e = entries[k];
    Deflated& d = deflated[k];
    zip_source_t* s = e.data.empty() ? zip_source_buffer(za.get(), e.data.data(), 0, 0)
                                     : zip_source_function(za.get(), deflated_source, &d);
    if (!s) return fail();
    const zip_int64_t idx = zip_file_add(za.get(), e.name.c_str(), s, ZIP_FL_ENC_GUESS);
    if (idx < 0) {
      zip_source_free(s);
      return fail();
    }
    const auto i = static_cast<zip_uint64_t>(idx);
    if (zip_set_file_compression(za.get(), i, ZIP_CM_DEFLATE, 6) != 0 ||
        zip_file_set_dostime(za.get(), i, kDosTime, kDosDate, 0) != 0 ||
        zip_file_set_external_attributes(za.get(), i, 0, ZIP_OPSYS_UNIX, kUnixMode) != 0) {
      return fail();
    }
  }
  if (zip_close(za.get()) != 0) return fail();
  (void)za.release();  // closed: the archive is gone

  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(out.get(), &st) != 0 || zip_source_open(out.get()) != 0) {
    return std::unexpected(error::Io{zip_error_strerror(zip_source_error(out.get()))});
  }
  std::string bytes(static_cast<std::size_t>(st.size), '\0');
  const zip_int64_t n = zip_source_read(out.get(), bytes.data(), bytes.size());
  zip_source_close(out.get());
  if (n < 0 || static_cast<std::uint64_t>(n) != st.size) {
    return std::unexpected(error::Io{zip_error_strerror(zip_source_error(out.get()))});
  }
  return bytes;
}

}  // namespace fmt_ooxml::package
