// Package::open: the archive is opened from memory without the ZIP
// library's consistency check (duplicates are found here, by part name),
// its entries are read in central-directory order within the bounds of
// OpenLimits and of the inflation ratio, then classified into parts and
// relationship parts. A deflated entry is read raw and inflated whole by
// libdeflate straight into its part's buffer (a few times faster than the
// library's stream); other methods go through the library. Parts of the content types a reader asks
// to leave packed are only listed, and inflated when it asks for each.
#include "fmt_ooxml/package.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "central_directory.h"
#include "codec/huge_pages.h"
#include "entry_name.h"
#include "utf16.h"

namespace fmt_ooxml::package {

namespace {

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

std::unexpected<error::Error> zip_error(std::string message) { return std::unexpected(error::Error(error::Zip{std::move(message)})); }
std::unexpected<error::Error> io_error(std::string message) { return std::unexpected(error::Error(error::Io{std::move(message)})); }

// The library's form of a stored name: NUL bytes read as spaces.
bool same_name(std::string_view raw, const char* lib) {
  const std::string_view l = lib ? std::string_view(lib) : std::string_view();
  if (l.size() != raw.size()) return false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if ((raw[i] == '\0' ? ' ' : raw[i]) != l[i]) return false;
  }
  return true;
}

struct Entry {
  std::string name;
  std::string data;
};

// Reads one entry whole: at most one byte more than declared, so that an
// entry longer than it says is caught without inflating the rest. The
// buffer is reserved at the declared size (already checked against the
// bounds) but never filled beforehand, so a size that lies costs no memory
// that is touched.
std::expected<std::string, error::Error> read_entry(zip_t* za, zip_uint64_t index, std::uint64_t declared,
                                                    std::string_view name) {
  std::unique_ptr<zip_file_t, FileCloser> f(zip_fopen_index(za, index, 0));
  if (!f) return zip_error(zip_strerror(za));
  std::string data;
  std::uint64_t got = 0;
  bool failed = false;
  std::string failure;
  data.resize_and_overwrite(static_cast<std::size_t>(declared + 1), [&](char* p, std::size_t n) {
    while (got < n) {
      const zip_int64_t r = zip_fread(f.get(), p + got, n - got);
      if (r < 0) {
        failed = true;
        failure = zip_file_strerror(f.get());
        break;
      }
      if (r == 0) break;
      got += static_cast<std::uint64_t>(r);
    }
    return static_cast<std::size_t>(got);
  });
  if (failed) return io_error(fmt::format("{}: {}", name, failure));
  if (got > declared) return io_error(fmt::format("entry {} is longer than the {} bytes it declares", name, declared));
  if (got < declared) return io_error(fmt::format("entry {} is shorter than the {} bytes it declares", name, declared));
  return data;
}

// A deflated entry: its compressed bytes read raw, inflated into a buffer of
// exactly the declared size, then checked against the declared CRC-32. The
// same errors as the streamed read: more data than declared is "longer",
// less is "shorter".
std::expected<std::string, error::Error> inflate_entry(zip_t* za, zip_uint64_t index, const zip_stat_t& st,
                                                      std::string_view name, libdeflate_decompressor* inflater) {
  std::unique_ptr<zip_file_t, FileCloser> f(zip_fopen_index(za, index, ZIP_FL_COMPRESSED));
  if (!f) return zip_error(zip_strerror(za));
  // The compressed bytes lie inside the archive, which is in memory: the
  // caller has checked their size against it.
  std::string packed;
  packed.reserve(static_cast<std::size_t>(st.comp_size));
  codec::memory::prefer_huge_pages(packed);
  std::uint64_t got = 0;
  bool failed = false;
  packed.resize_and_overwrite(static_cast<std::size_t>(st.comp_size), [&](char* p, std::size_t n) {
    while (got < n) {
      const zip_int64_t r = zip_fread(f.get(), p + got, n - got);
      if (r < 0) {
        failed = true;
        break;
      }
      if (r == 0) break;
      got += static_cast<std::uint64_t>(r);
    }
    return static_cast<std::size_t>(got);
  });
  if (failed) return io_error(fmt::format("{}: {}", name, zip_file_strerror(f.get())));
  std::string data;
  data.reserve(static_cast<std::size_t>(st.size));
  codec::memory::prefer_huge_pages(data);
  libdeflate_result result = LIBDEFLATE_SUCCESS;
  data.resize_and_overwrite(static_cast<std::size_t>(st.size), [&](char* p, std::size_t n) {
    std::size_t out = 0;
    result = libdeflate_deflate_decompress_ex(inflater, packed.data(), packed.size(), p, n, nullptr, &out);
    return result == LIBDEFLATE_SUCCESS ? out : 0;
  });
  switch (result) {
    case LIBDEFLATE_SUCCESS:
      if (data.size() < st.size)
        return io_error(fmt::format("entry {} is shorter than the {} bytes it declares", name, st.size));
      break;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return io_error(fmt::format("entry {} is longer than the {} bytes it declares", name, st.size));
    case LIBDEFLATE_BAD_DATA:
    default: return io_error(fmt::format("{}: Compressed data invalid", name));
  }
  // A fuzzer cannot forge a CRC-32 to go with the bytes it changed, so a
  // fuzzing build reads past the check to reach the parts; the program
  // always checks.
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  if (libdeflate_crc32(0, data.data(), data.size()) != st.crc) return io_error(fmt::format("{}: CRC error", name));
#endif
  return data;
}

// An entry of the central directory with its bounds checked, before its
// bytes are read.
struct Listed {
  zip_uint64_t index = 0;
  zip_stat_t st{};
  std::string name;
  std::uint64_t declared = 0;
  bool raw_deflate = false;
};

// What an entry may inflate to relative to what it takes of the archive,
// and all entries together relative to the whole archive, once past the
// grace. The XML of a workbook's parts shrinks 5 to 20 times, 50 where it
// repeats itself most; Deflate cannot pass about 1,030 times, which is where
// a bomb's filler sits. The grace lets a small part that repeats one element
// through (a styles part of thousands of equal formats). These hold for
// every kind of part the readers take: pictures and other binary parts
// shrink less than XML does.
constexpr std::uint64_t kMaxRatio = 200;
constexpr std::uint64_t kRatioGrace = std::uint64_t{16} << 20;

// The refusal of an entry that inflates past the ratio bounds: alone
// against its compressed size (a size past the archive's counts as the
// archive), or, with `total` the declared sizes so far, all entries against
// the archive.
std::optional<std::string> past_ratio(const Listed& e, std::uint64_t total, std::uint64_t archive) {
  const std::uint64_t packed =
      (e.st.valid & ZIP_STAT_COMP_SIZE) ? std::min<std::uint64_t>(e.st.comp_size, archive) : archive;
  if (e.declared > kRatioGrace && e.declared / kMaxRatio > packed)
    return fmt::format("entry {} inflates to {} bytes from {}, more than {} times its packed size", e.name,
                       e.declared, packed, kMaxRatio);
  if (total > kRatioGrace && total / kMaxRatio > archive)
    return fmt::format("entry {} takes the inflated size of the entries to {} bytes, more than {} times the {} bytes of the archive",
                       e.name, total, kMaxRatio, archive);
  return std::nullopt;
}

std::expected<std::string, error::Error> read_listed(zip_t* za, const Listed& e, libdeflate_decompressor* inflater) {
  return e.raw_deflate ? inflate_entry(za, e.index, e.st, e.name, inflater) : read_entry(za, e.index, e.declared, e.name);
}

// Whether parts of the content type hold XML ("…/xml", "…+xml").
bool is_xml_type(std::string_view type) {
  if (const std::size_t semi = type.find(';'); semi != std::string_view::npos) type = type.substr(0, semi);
  return type.ends_with("+xml") || type.ends_with("/xml");
}

// The part name a retained entry takes.
std::expected<PartName, error::Error> part_name_of(const std::string& entry) {
  const std::size_t lead = entry.find_first_not_of('/');
  return PartName::make("/" + (lead == std::string::npos ? std::string() : entry.substr(lead)));
}

}  // namespace

namespace detail {

// The archive a package keeps open for its packed parts, and where each of
// them lies in it.
struct Archive {
  std::unique_ptr<zip_t, ZipCloser> zip;
  std::unordered_map<PartName, Listed, part_name::PartNameHash> packed;
};

}  // namespace detail

std::expected<Package, error::Error> Package::open(std::string_view bytes, const OpenLimits& limits) {
  return open(bytes, limits, {});
}

bool Package::is_packed(const PartName& name) const { return archive_ && archive_->packed.contains(name); }

std::expected<std::string, error::Error> Package::unpack(const PartName& name) const {
  if (archive_) {
    if (const auto it = archive_->packed.find(name); it != archive_->packed.end()) {
      std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(libdeflate_alloc_decompressor());
      if (!inflater) return zip_error("cannot allocate the decompressor");
      return read_listed(archive_->zip.get(), it->second, inflater.get());
    }
  }
  if (const Part* p = part(name)) return p->data;
  return zip_error(fmt::format("no part {}", name.str()));
}

std::expected<Package, error::Error> Package::open(std::string_view bytes, const OpenLimits& limits,
                                                   const std::vector<std::string_view>& packed_types) {
  // The names as stored (the library would show a NUL as a space), and the
  // entry count before the library reads a single entry.
  auto raw_names = detail::entry_names(bytes);
  if (raw_names && raw_names->size() > limits.max_entries) {
    return zip_error(fmt::format("too many entries: {} (at most {})", raw_names->size(), limits.max_entries));
  }
  // A size the directory cannot hold is ours to name: the library answers it
  // with an unrelated text.
  if (!raw_names && raw_names.error().starts_with("entry ")) return zip_error(raw_names.error());
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
  if (!src) {
    std::string m = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return zip_error(std::move(m));
  }
  std::unique_ptr<zip_t, ZipCloser> za(zip_open_from_source(src, ZIP_RDONLY, &ze));
  if (!za) {
    zip_source_free(src);
    std::string m = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return zip_error(std::move(m));
  }
  zip_error_fini(&ze);
  if (!raw_names) return zip_error(raw_names.error());
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  if (count < 0 || static_cast<std::uint64_t>(count) != raw_names->size()) {
    return zip_error("inconsistent central directory");
  }

  // Every entry's bounds first: the declared sizes of all of them, packed
  // or not, stay within the total.
  std::vector<Listed> listed;
  listed.reserve(static_cast<std::size_t>(count));
  std::uint64_t total = 0;
  std::optional<std::size_t> types_at;
  std::size_t types_entries = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    const std::string_view raw = (*raw_names)[i];
    Listed e;
    e.index = i;
    zip_stat_init(&e.st);
    if (zip_stat_index(za.get(), i, ZIP_FL_ENC_RAW, &e.st) != 0) return zip_error(zip_strerror(za.get()));
    if (!same_name(raw, e.st.name)) return zip_error("inconsistent central directory");
    if (!raw.empty() && (raw.back() == '/' || raw.back() == '\\')) continue;
    e.name = detail::decode_entry_name(raw);
    e.declared = (e.st.valid & ZIP_STAT_SIZE) ? e.st.size : 0;
    if (e.declared > limits.max_entry_size) {
      return zip_error(
          fmt::format("entry {} declares {} bytes (at most {})", e.name, e.declared, limits.max_entry_size));
    }
    if (e.declared > limits.max_total_size - total) {
      return zip_error(fmt::format("the entries inflate to more than {} bytes", limits.max_total_size));
    }
    total += e.declared;
    constexpr zip_uint64_t kRaw = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                                  ZIP_STAT_ENCRYPTION_METHOD;
    // A compressed size past the archive's own is a lie the library's
    // stream reports as such; only a plausible one is read raw.
    e.raw_deflate = (e.st.valid & kRaw) == kRaw && e.st.comp_method == ZIP_CM_DEFLATE &&
                    e.st.encryption_method == ZIP_EM_NONE && e.st.comp_size <= bytes.size();
    // What an entry inflates to is never more than it declares (the reads
    // stop there), so the declared size is measured against what the entry
    // can take of the archive, before a byte is inflated.
    if (auto refused = past_ratio(e, total, bytes.size())) return zip_error(std::move(*refused));
    if (part_name::equals_ascii_ci(e.name, content_types::kPartName)) {
      if (!types_at) types_at = listed.size();
      ++types_entries;
    }
    listed.push_back(std::move(e));
  }

  std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(libdeflate_alloc_decompressor());
  if (!inflater) return zip_error("cannot allocate the decompressor");
  std::optional<ContentTypes> types;
  auto read_types = [&](const Listed& e) -> std::expected<void, error::Error> {
    auto data = read_listed(za.get(), e, inflater.get());
    if (!data) return std::unexpected(data.error());
    if (auto utf8 = detail::utf16_xml_as_utf8(*data)) *data = std::move(*utf8);
    auto parsed = ContentTypes::parse(*data);
    if (!parsed) return std::unexpected(parsed.error());
    types = std::move(*parsed);
    return {};
  };
  // Which parts stay packed is known from the content types, read first
  // when some may. An archive with several content-types entries (each read
  // over the one before) is read whole.
  const bool packing = !packed_types.empty() && types_entries == 1;
  if (packing) {
    if (auto r = read_types(listed[*types_at]); !r) return std::unexpected(r.error());
  }
  auto stays_packed = [&](const Listed& e) {
    if (!packing) return false;
    auto name = part_name_of(e.name);
    if (!name || name->rels_source()) return false;
    const auto type = types->get(*name);
    return type && std::ranges::find(packed_types, *type) != packed_types.end();
  };

  std::shared_ptr<detail::Archive> archive;
  std::vector<Entry> retained;
  for (std::size_t k = 0; k < listed.size(); ++k) {
    const Listed& e = listed[k];
    if (packing && k == *types_at) continue;
    if (!packing && part_name::equals_ascii_ci(e.name, content_types::kPartName)) {
      if (auto r = read_types(e); !r) return std::unexpected(r.error());
      continue;
    }
    if (stays_packed(e)) {
      if (!archive) archive = std::make_shared<detail::Archive>();
      auto name = part_name_of(e.name);
      // A repeated name is refused below, as for any part.
      archive->packed.try_emplace(*name, e);
      retained.push_back({e.name, {}});
      continue;
    }
    auto data = read_listed(za.get(), e, inflater.get());
    if (!data) return std::unexpected(data.error());
    retained.push_back({e.name, std::move(*data)});
  }
  if (!types) return std::unexpected(error::NoContentTypes{});

  Package pkg;
  for (std::string& reason : types->skipped)
    pkg.skipped_.push_back({std::string(content_types::kPartName), std::move(reason)});
  pkg.defaults_ = types->defaults;
  std::unordered_set<PartName, part_name::PartNameHash> seen;
  seen.reserve(retained.size());
  pkg.parts_.reserve(retained.size());
  pkg.index_.reserve(retained.size());
  for (Entry& e : retained) {
    auto name = part_name_of(e.name);
    if (!name) {
      pkg.skipped_.push_back({error::debug_quoted(e.name), name.error().text()});
      continue;
    }
    if (!seen.insert(*name).second) return std::unexpected(error::DuplicatePart{name->str()});
    if (auto source = name->rels_source()) {
      if (auto utf8 = detail::utf16_xml_as_utf8(e.data)) e.data = std::move(*utf8);
      auto rels = Relationships::parse(e.data, name->str());
      if (!rels) {
        pkg.skipped_.push_back({name->str(), rels.error().text()});
        continue;
      }
      if (rels->skipped() != 0)
        pkg.skipped_.push_back(
            {name->str(), fmt::format("{} relationship(s) without Id/Type/Target", rels->skipped())});
      if (std::holds_alternative<part_name::PackageRoot>(*source)) {
        pkg.package_rels_ = std::move(*rels);
      } else {
        pkg.rels_.insert_or_assign(std::get<PartName>(*source), std::move(*rels));
      }
      continue;
    }
    const auto type = types->get(*name);
    if (!type) {
      pkg.skipped_.push_back({name->str(), error::Error(error::NoContentType{name->str()}).text()});
      continue;
    }
    if (is_xml_type(*type)) {
      if (auto utf8 = detail::utf16_xml_as_utf8(e.data)) e.data = std::move(*utf8);
    }
    pkg.index_.emplace(*name, pkg.parts_.size());
    pkg.parts_.emplace_back(std::move(*name), Part{std::string(*type), std::move(e.data)});
  }
  if (archive) {
    archive->zip = std::move(za);
    pkg.archive_ = std::move(archive);
  }
  return pkg;
}

}  // namespace fmt_ooxml::package
