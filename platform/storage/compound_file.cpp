/*
 * Turns a compound file's bytes into an Element tree, and a tree or a flat list of streams back
 * into bytes, leaving the layout of the format to libgsf. Reading tests the signature, runs the
 * structural check, copies libgsf's view of the file recursively and compares the number of
 * elements with what the check counted. Writing goes through Serialise, which opens the container,
 * lets a callback add the root's children and closes it; the sink is either memory or a stdio file
 * over the caller's descriptor. Reading and writing both set libgsf up before using it.
 */
#include "platform/storage/compound_file.h"

#include <gsf/gsf.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/storage/cfb_check.h"
#include "platform/storage/storage_error.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

// Owns one reference to a GObject.
template <typename T>
class GRef {
 public:
  // Takes over the caller's reference without adding one, which suits libgsf functions that return
  // a new object.
  explicit GRef(T* p = nullptr) : p_(p) {}
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  ~GRef() {
    if (p_) g_object_unref(p_);
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_;
};

// Frees the error that a GLib call may store through out(); the pointer stays null when none was
// stored.
class GErrorHolder {
 public:
  GErrorHolder() = default;
  GErrorHolder(const GErrorHolder&) = delete;
  GErrorHolder& operator=(const GErrorHolder&) = delete;
  ~GErrorHolder() {
    if (err_) g_error_free(err_);
  }
  GError** out() { return &err_; }
  std::string message() const { return err_ ? err_->message : "unknown error"; }

 private:
  GError* err_ = nullptr;
};

void InitGsfOnce() {
  // A static local is initialised once even when several threads arrive together; the others wait.
  // The log handler is process-wide but covers only the domain named here.
  static const bool done = [] {
    gsf_init();
    // libgsf reports damage through GLib warnings as well as through its
    // results; the results are what count here.
    g_log_set_handler(
        "libgsf:msole",
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                    G_LOG_LEVEL_DEBUG),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    return true;
  }();
  (void)done;
}

// The first three fields are little-endian integers and the last eight bytes are copied as they
// stand. Bytes 78 56 34 12 give a Data1 of 0x12345678, whatever the byte order of the machine.
GUID GuidFromLittleEndian(const guint8* b) {
  GUID g;
  g.Data1 = static_cast<DWORD>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<DWORD>(b[3]) << 24);
  g.Data2 = static_cast<WORD>(b[4] | b[5] << 8);
  g.Data3 = static_cast<WORD>(b[6] | b[7] << 8);
  std::memcpy(g.Data4.data(), b + 8, 8);
  return g;
}

// The inverse of GuidFromLittleEndian, so a class id survives a read followed by a write.
std::array<guint8, 16> GuidToLittleEndian(const GUID& g) {
  std::array<guint8, 16> b{};
  for (int i = 0; i < 4; ++i) b[i] = static_cast<guint8>(g.Data1 >> (8 * i));
  for (int i = 0; i < 2; ++i) b[4 + i] = static_cast<guint8>(g.Data2 >> (8 * i));
  for (int i = 0; i < 2; ++i) b[6 + i] = static_cast<guint8>(g.Data3 >> (8 * i));
  std::memcpy(b.data() + 8, g.Data4.data(), 8);
  return b;
}

[[noreturn]] void Corrupt(const std::string& what) {
  throw StorageError(STG_E_DOCFILECORRUPT, "damaged compound file: " + what);
}

// Copies one storage: its class id, then its children in the order libgsf lists them, recursing
// into storages. Stack use grows with the nesting depth. When libgsf gives no class id, the
// element keeps the one it was created with.
void ReadStorage(GsfInfile* in, Element& into) {
  guint8 clsid[16];
  if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(in), clsid)) {
    into.clsid = GuidFromLittleEndian(clsid);
  }
  int count = gsf_infile_num_children(in);
  for (int i = 0; i < count; ++i) {
    GRef<GsfInput> child(gsf_infile_child_by_index(in, i));
    if (!child) Corrupt("an element cannot be opened");
    const char* utf8_name = gsf_input_name(child.get());
    if (!utf8_name) Corrupt("an element has no name");
    std::u16string name = ToUtf16(utf8_name);
    // Being an infile is not enough, since libgsf uses that type for streams too. The child count
    // decides: an empty storage gives 0 and stays a storage, a stream gives a negative count.
    bool is_storage =
        GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0;
    if (is_storage) {
      auto storage = Element::NewStorage(std::move(name));
      ReadStorage(GSF_INFILE(child.get()), *storage);
      into.children.push_back(std::move(storage));
    } else {
      auto stream = Element::NewStream(std::move(name));
      gsf_off_t size = gsf_input_size(child.get());
      if (size < 0) Corrupt("a stream has a negative size");
      stream->data.resize(static_cast<std::size_t>(size));
      // An empty stream is not read at all, so a null result here can only mean a failed read.
      if (size > 0 && !gsf_input_read(child.get(), stream->data.size(), stream->data.data())) {
        Corrupt("stream \"" + std::string(utf8_name) + "\" runs past the end of the file");
      }
      into.children.push_back(std::move(stream));
    }
  }
}

// Writes one level and recurses. A name is checked just before its element is added, so a bad name
// deep in the tree throws after earlier elements have gone to the sink. After an exception the
// output is incomplete and must be dropped.
void WriteStorage(const Element& from, GsfOutfile* out) {
  auto clsid = GuidToLittleEndian(from.clsid);
  gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out), clsid.data());
  for (const auto& child : from.children) {
    if (CheckElementName(child->name) != S_OK) {
      throw StorageError(STG_E_INVALIDNAME, "an element name cannot be stored");
    }
    GRef<GsfOutput> sink(
        gsf_outfile_new_child(out, ToUtf8(child->name).c_str(), child->is_storage));
    if (!sink) throw StorageError(STG_E_WRITEFAULT, "cannot add an element");
    if (child->is_storage) {
      WriteStorage(*child, GSF_OUTFILE(sink.get()));
    } else if (!child->data.empty() &&
               !gsf_output_write(sink.get(), child->data.size(), child->data.data())) {
      throw StorageError(STG_E_WRITEFAULT, "cannot write a stream");
    }
    // Closed explicitly, a storage after all its children, because releasing the reference would
    // not report a failure.
    if (!gsf_output_close(sink.get()))
      throw StorageError(STG_E_WRITEFAULT, "cannot close an element");
  }
}

// Leaves out the element itself, to match the count from CheckCompoundFileStructure: a root with
// one storage holding two streams gives 3.
std::size_t CountElements(const Element& e) {
  std::size_t n = e.children.size();
  for (const auto& child : e.children) n += CountElements(*child);
  return n;
}

// A lower bound for the file size, as the header, tables and padding come on top. It lets an
// oversized tree be refused before any work is done.
std::uint64_t StreamBytes(const Element& e) {
  std::uint64_t total = e.data.size();
  for (const auto& child : e.children) total += StreamBytes(*child);
  return total;
}

[[noreturn]] void TooLarge(std::uint64_t limit) {
  throw StorageError(
      STG_E_DOCFILETOOLARGE,
      "the compound file would exceed its format's limit of " + std::to_string(limit) + " bytes");
}

// Writes a compound file into `sink`, `fill` adding the root's children.
template <typename Fill>
void Serialise(CfbVersion version, GsfOutput* sink, Fill&& fill) {
  GRef<GsfOutfile> ole(
      gsf_outfile_msole_new_full(sink, version == CfbVersion::k3 ? 512 : 4096, 64));
  if (!ole) throw StorageError(STG_E_WRITEFAULT, "cannot start a compound file");
  fill(ole.get());
  // The children must be complete by now: closing the container makes libgsf write the directory
  // and the FAT.
  if (!gsf_output_close(GSF_OUTPUT(ole.get()))) {
    throw StorageError(STG_E_WRITEFAULT, "cannot finish a compound file");
  }
}

// Serialises into the open file `fd` through a buffered stdio output; a write
// error of the file throws std::system_error with its errno value.
template <typename Fill>
void SerialiseInto(int fd, CfbVersion version, Fill&& fill) {
  const std::uint64_t limit = MaxCompoundFileSize(version);
  // The FILE gets a duplicate because fclose closes its descriptor, while the caller's fd must
  // stay open. Both share one file position, so writing starts where fd stands.
  const int own_fd = ::dup(fd);
  std::FILE* opened = own_fd < 0 ? nullptr : ::fdopen(own_fd, "wb");
  if (!opened) {
    // Saved first, since close may change errno.
    const int err = errno;
    if (own_fd >= 0) ::close(own_fd);
    throw std::system_error(err, std::generic_category(), "cannot write a compound file");
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(opened, std::fclose);
  // Large buffer: the serialiser writes a sector at a time.
  std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 16);
  // TRUE keeps the FILE open when the sink is closed, as ferror and fflush still need it. Being
  // declared after the FILE's owner, the sink is also released before fclose runs.
  GRef<GsfOutput> sink(gsf_output_stdio_new_FILE("", file.get(), TRUE));
  if (!sink) throw StorageError(STG_E_WRITEFAULT, "cannot start a compound file");
  // The serialiser reports a failed write of the file only on the file's
  // output, whose error code is the errno value.
  const auto write_error = [&](int err) {
    // The value passed in is the fallback for when the sink holds no positive error code.
    const GError* error = gsf_output_error(sink.get());
    if (error && error->code > 0) err = error->code;
    throw std::system_error(err, std::generic_category(), "cannot write a compound file");
  };
  try {
    Serialise(version, sink.get(), fill);
  } catch (const StorageError&) {
    // A failed file write surfaces from Serialise as a plain STG_E_WRITEFAULT. The stream's error
    // flag tells it apart from errors such as a bad name, so a full disk reaches the caller as
    // ENOSPC.
    if (std::ferror(file.get())) write_error(EIO);
    throw;
  }
  if (std::ferror(file.get())) write_error(EIO);
  if (static_cast<std::uint64_t>(gsf_output_size(sink.get())) > limit) TooLarge(limit);
  // Up to 64 KiB may still sit in the buffer, and the fclose that runs on leaving has its result
  // ignored, so a late failure must be caught here.
  if (std::fflush(file.get()) != 0) write_error(errno);
}

// Writes `pieces` into `sink`, gathering small ones into large writes: each
// write of the serialiser passes through two of libgsf's outputs.
void WritePieces(GsfOutput* sink, const std::vector<std::span<const BYTE>>& pieces,
                 std::vector<BYTE>& gathered) {
  const auto put = [&](std::span<const BYTE> bytes) {
    if (!bytes.empty() && !gsf_output_write(sink, bytes.size(), bytes.data()))
      throw StorageError(STG_E_WRITEFAULT, "cannot write a stream");
  };
  // The capacity reserved by the caller is the threshold, and clear keeps it. With 65536, pieces
  // of 40000, 30000 and 70000 bytes give writes of 40000, 30000 and 70000: the second would
  // overflow the buffer, and the third goes out directly.
  gathered.clear();
  for (const std::span<const BYTE> piece : pieces) {
    if (gathered.size() + piece.size() > gathered.capacity()) {
      put(gathered);
      gathered.clear();
    }
    // Whatever was gathered has been written by now, so a large piece cannot overtake smaller ones
    // before it.
    if (piece.size() >= gathered.capacity()) {
      put(piece);
    } else {
      gathered.insert(gathered.end(), piece.begin(), piece.end());
    }
  }
  put(gathered);
}

void WriteStreams(std::span<const StreamPieces> streams, GsfOutfile* out) {
  const auto clsid = GuidToLittleEndian(GUID_NULL);
  gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out), clsid.data());
  std::vector<BYTE> gathered;
  gathered.reserve(1 << 16);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const StreamPieces& stream = streams[i];
    if (CheckElementName(stream.name) != S_OK) {
      throw StorageError(STG_E_INVALIDNAME, "an element name cannot be stored");
    }
    // Compares with the earlier streams only, so each pair is tested once; the cost grows with the
    // square of the stream count.
    for (std::size_t j = 0; j < i; ++j) {
      if (EqualsIgnoreCase(streams[j].name, stream.name))
        throw StorageError(STG_E_FILEALREADYEXISTS, "two streams have one name");
    }
    GRef<GsfOutput> sink(gsf_outfile_new_child(out, ToUtf8(stream.name).c_str(), FALSE));
    if (!sink) throw StorageError(STG_E_WRITEFAULT, "cannot add an element");
    WritePieces(sink.get(), stream.pieces, gathered);
    if (!gsf_output_close(sink.get()))
      throw StorageError(STG_E_WRITEFAULT, "cannot close an element");
  }
}


}  // namespace

bool HasCompoundFileSignature(std::span<const BYTE> bytes) {
  static constexpr BYTE kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

std::uint64_t MaxCompoundFileSize(CfbVersion version) {
  return version == CfbVersion::k3 ? 0x80000000ull : 0xFFFFFFFFull;
}

std::shared_ptr<Element> ReadCompoundFile(std::span<const BYTE> bytes) {
  InitGsfOnce();
  // Tested here because the structural check does not look at the signature.
  if (!HasCompoundFileSignature(bytes)) {
    throw StorageError(STG_E_FILEALREADYEXISTS, "not a compound file");
  }
  const std::size_t elements = CheckCompoundFileStructure(bytes);
  // FALSE leaves the bytes with the caller: libgsf reads them in place, and the tree receives
  // copies, so the result does not depend on them.
  GRef<GsfInput> input(
      gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE));
  GErrorHolder err;
  GRef<GsfInfile> ole(gsf_infile_msole_new(input.get(), err.out()));
  if (!ole) throw StorageError(STG_E_INVALIDHEADER, "unreadable compound file: " + err.message());
  auto root = Element::NewStorage(u"Root Entry");
  ReadStorage(ole.get(), *root);
  // Catches elements that libgsf skipped without an error.
  if (CountElements(*root) != elements) Corrupt("some elements cannot be read");
  return root;
}

std::vector<BYTE> WriteCompoundFile(const Element& root, CfbVersion version) {
  std::vector<BYTE> bytes;
  WriteCompoundFile(root, version,
                    [&](std::span<const BYTE> made) { bytes.assign(made.begin(), made.end()); });
  return bytes;
}

void WriteCompoundFile(const Element& root, CfbVersion version,
                       const std::function<void(std::span<const BYTE>)>& take) {
  InitGsfOnce();
  const std::uint64_t limit = MaxCompoundFileSize(version);
  if (StreamBytes(root) > limit) TooLarge(limit);
  GRef<GsfOutput> memory(gsf_output_memory_new());
  Serialise(version, memory.get(), [&](GsfOutfile* ole) { WriteStorage(root, ole); });
  auto size = static_cast<std::uint64_t>(gsf_output_size(memory.get()));
  // The first test saw only stream contents; this one includes the tables and padding.
  if (size > limit) TooLarge(limit);
  const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
  // The span points into the memory sink, which is released on return.
  take(std::span<const BYTE>(data, static_cast<std::size_t>(size)));
}

void WriteCompoundFile(const Element& root, CfbVersion version, int fd) {
  InitGsfOnce();
  const std::uint64_t limit = MaxCompoundFileSize(version);
  if (StreamBytes(root) > limit) TooLarge(limit);
  SerialiseInto(fd, version, [&](GsfOutfile* ole) { WriteStorage(root, ole); });
}

void WriteCompoundFile(std::span<const StreamPieces> streams, CfbVersion version, int fd) {
  InitGsfOnce();
  const std::uint64_t limit = MaxCompoundFileSize(version);
  std::uint64_t bytes = 0;
  for (const StreamPieces& stream : streams)
    for (const std::span<const BYTE> piece : stream.pieces) bytes += piece.size();
  if (bytes > limit) TooLarge(limit);
  SerialiseInto(fd, version, [&](GsfOutfile* ole) { WriteStreams(streams, ole); });
}

}  // namespace pellam
