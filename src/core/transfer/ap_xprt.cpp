#include "core/transfer/ap_xprt.h"

#include "core/shell/files.h"

#include "core/store/claim_records.h"

#include "core/shell/ui.h"
#include "tables/file_lock.h"
#include "tables/table.h"
#include "tables/text.h"

#include <algorithm>
#include <map>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core::transfer {

namespace text = tables::text;
using tables::TableError;
using WorkLine = worksheet::Line;
using worksheet::Plant;

namespace {

std::string trimmed(std::string_view s) { return std::string(text::trim(s)); }

// Runs once, on the record that xprtfile copies for each plant and line. Here "state" belongs to
// the client's address and "loc_state" to the claim's location.
void setClaim(Record &r, const ExportClient &client, const worksheet::ClaimHeader &h) {
  r.setText("policy", client.policy);
  r.setText("c_name", client.name);
  r.setText("address1", client.address1);
  r.setText("address2", client.address2);
  r.setText("city", client.city);
  r.setText("state", client.state);
  r.setText("zip", client.zip);
  r.setText("zone", h.zone);
  // The cut applies to the raw text, before flattening: a description of 300 bytes loses its last
  // 46.
  r.setText("descript", flattenDescription(h.descript.substr(0, 254)));
  r.setText("loc_state", h.loc_state);
  r.setText("loc_county", h.loc_county);
  r.setNumber("fginstype", h.fginstype);
  r.setNumber("coninstype", h.coninstype);
  r.setText("loss_code", h.loss_code);
  r.setText("date_loss", text::trim(h.date_loss.ymd()));
  r.setText("date_work", text::trim(h.date_work.ymd()));
  r.setText("cropyear", h.cropyear);
  r.setLogical("inspection", h.inspection);
  r.setNumber("claim_no", h.claim_no);
  r.setText("contndsmt", h.contndsmt);
  r.setText("fieldndsmt", h.fieldndsmt);
  r.setLogical("loc_ndsmt", h.loc_ndsmt);
  r.setText("fieldrehab", h.fieldrehab);
  r.setText("version", "xc4");
}

// Serves both kinds of record. One that gets no setLine after this keeps the line columns as a
// fresh claimLayout record has them.
void setPlant(Record &r, const Plant &p) {
  r.setNumber("client_id", p.client_id);
  r.setNumber("list_no", p.list_no);
  r.setNumber("serial", p.serial);
  r.setText("ccode", p.ccode);
  r.setText("name", p.name);
  r.setText("cust_name", p.cust_name);
  r.setText("common", p.common);
  r.setText("store_code", p.store_code);
  r.setText("cont_req", p.cont_req);
  r.setText("cont_nreq", p.cont_nreq);
  r.setText("grnd_req", p.grnd_req);
  r.setText("grnd_nreq", p.grnd_nreq);
}

// Leaves out serial and cust_name: setPlant has written them, and xprtfile pairs a line with a
// plant by exactly those two values.
void setLine(Record &r, const WorkLine &l) {
  r.setNumber("line_no", l.line_no);
  r.setText("position", l.position);
  r.setText("size", l.size);
  r.setText("pkg", l.pkg);
  r.setText("w_a", l.w_a);
  r.setText("mos_recovr", l.mos_recovr);
  r.setNumber("pct_damage", l.pct_damage);
  r.setNumber("pct_value", l.pct_value);
  r.setNumber("mos_market", l.mos_market);
  r.setText("sizetype", l.sizetype);
  r.setNumber("price", l.price);
  r.setText("ndsmt", l.ndsmt);
  r.setNumber("price_a", l.price_a);
  r.setNumber("price_cap", l.price_cap);
  r.setLogical("uninsured", l.uninsured);
  r.setNumber("amt_unins", l.amt_unins);
  r.setNumber("subtotal", l.subtotal);
  r.setNumber("subtotal_a", l.subtotal_a);
  r.setNumber("subtotal_u", l.subtotal_u);
  r.setText("field_id", l.field_id);
  r.setNumber("qty", l.qty);
  r.setNumber("rehab", l.rehab);
}

// Keeps the slash, so folder and name join back into the path: "a/b.XC4" gives "a/". A bare name
// gives "./", which can be opened as a folder.
std::string folderOf(const std::string &path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string nameOf(const std::string &path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The error number comes in as an argument because a close or unlink made before this call may
// change errno.
[[noreturn]] void cannotWrite(const std::string &path, int err) {
  throw TableError("Cannot write " + path + ": " + std::strerror(err));
}

} // namespace

ExportClient exportClient(tables::Table &client, std::int64_t client_id) {
  ExportClient c;
  tables::Cursor cur(client, "client_id");
  if (!cur.seek(text::key8(client_id))) return c;
  const store::ClientRecord r = store::ClientCodec(client).decode(cur.view());
  c.policy = trimmed(r.policy);
  c.name = trimmed(r.name);
  c.address1 = trimmed(r.address1);
  c.address2 = trimmed(r.address2);
  c.city = trimmed(r.city);
  c.state = trimmed(r.state);
  c.zip = trimmed(r.zip);
  return c;
}

XprtFile::XprtFile(const ExportClient &client, const worksheet::ClaimHeader &header, const worksheet::WorkingTables &w)
    : w_(w), blank_(claimLayout()) {
  setClaim(blank_, client, header);
  lines_.reserve(w.lineCount());
  plants_.reserve(w.plantCount());
  // One pass over the lines: each belongs to the plant of its serial and cust_name.
  std::map<std::pair<std::int64_t, std::string_view>, worksheet::PlantId> plants;
  for (worksheet::PlantId p = 0; p < w.plantSlots(); ++p)
    if (w.live(p)) {
      plants.emplace(std::make_pair(w.plant(p).serial, std::string_view(w.plant(p).cust_name)), p);
      plants_.push_back(p);
    }
  w.forEachLine([&](worksheet::LineId id, const WorkLine &l) {
    auto it = plants.find({l.serial, l.cust_name});
    if (it != plants.end()) lines_.push_back({it->second, id});
  });
  std::stable_sort(lines_.begin(), lines_.end(), [&w](const Item &a, const Item &b) {
    const Plant &pa = w.plant(a.plant), &pb = w.plant(b.plant);
    if (pa.name != pb.name) return pa.name < pb.name;
    const WorkLine &la = w.line(a.line), &lb = w.line(b.line);
    if (la.sizetype != lb.sizetype) return la.sizetype < lb.sizetype;
    return la.position < lb.position;
  });
}

bool XprtFile::forEach(const std::function<bool(const Record &)> &each) const {
  // Each line record sets every plant and line column, so one record serves them all; the plant
  // records after them start from the blank again.
  Record r = blank_;
  for (const Item &i : lines_) {
    setPlant(r, w_.plant(i.plant));
    setLine(r, w_.line(i.line));
    if (!each(r)) return false;
  }
  for (worksheet::PlantId p : plants_) {
    r = blank_;
    setPlant(r, w_.plant(p));
    if (!each(r)) return false;
  }
  return true;
}

std::vector<Record> XprtFile::records() const {
  std::vector<Record> out;
  out.reserve(size());
  forEach([&](const Record &r) {
    out.push_back(r);
    return true;
  });
  return out;
}

XprtFile xprtfile(const ExportClient &client, const worksheet::ClaimHeader &header, const worksheet::WorkingTables &w) {
  return XprtFile(client, header, w);
}

namespace {

// Temporary files of earlier exports to `path` that a killed process left: each writer holds a lock
// on its temporary file while it writes, so one whose lock can be taken has no writer any more.
void clearLeftTemporaries(const std::string &path) {
  const std::string prefix = "." + nameOf(path) + ".";
  // A folder that cannot be opened gives an empty loop: clearing is a courtesy and does not stop
  // the export.
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(folderOf(path), ec)) {
    const std::string name = entry.path().filename().string();
    // For the target "a.XC4" this accepts ".a.XC4.812.part" and passes over the temporaries of
    // other targets.
    if (name.rfind(prefix, 0) != 0 || name.size() < 5 || name.compare(name.size() - 5, 5, ".part") != 0) continue;
    // A symbolic link under such a name fails to open and is skipped.
    int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && tables::file_lock::tryLock(fd, 0, tables::file_lock::Kind::Write))
      ::unlink(entry.path().c_str());
    ::close(fd);
  }
}

} // namespace

namespace {

// The file under way: written in blocks, each block's write-back started at once, so that neither the
// program nor the page cache holds the whole file and the flush at the end has little left to do.
class PartFile {
public:
  PartFile(const std::string &path, const std::string &temp) : path_(path), temp_(temp) {
    ::unlink(temp_.c_str()); // this process's own, if an earlier try of it failed
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) cannotWrite(path_, errno);
    // Held while the file is written, so that no other export takes it for a leftover.
    tables::file_lock::tryLock(fd_, 0, tables::file_lock::Kind::Write);
    // The client's name, policy and address are no one else's; a file replaced keeps its
    // permissions otherwise.
    struct stat st {};
    ::fchmod(fd_, ::stat(path_.c_str(), &st) == 0 ? core::shell::replacedFileMode(st.st_mode) : core::shell::privateFileMode());
    buffer_.reserve(kBlock + kMaxLineBytes);
  }
  // Whatever happened, a temporary not renamed goes.
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_) ::unlink(temp_.c_str());
  }
  PartFile(const PartFile &) = delete;
  PartFile &operator=(const PartFile &) = delete;

  void add(const std::string &line) {
    buffer_ += line;
    if (buffer_.size() >= kBlock) flush();
  }
  // Flushed to the disk, closed and renamed over the target, the rename made durable with the folder.
  void finish() {
    flush();
    if (::fsync(fd_) != 0) cannotWrite(path_, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) cannotWrite(path_, errno);
    if (::rename(temp_.c_str(), path_.c_str()) != 0) cannotWrite(path_, errno);
    renamed_ = true;
    int dir = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }

private:
  static constexpr std::size_t kBlock = 4u << 20;

  void flush() {
    for (std::size_t done = 0; done < buffer_.size();) {
      ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        cannotWrite(path_, errno);
      }
      done += std::size_t(n);
    }
#ifdef __linux__
    // The block just written starts on its way to the disk; the one before it is waited for, so
    // that dirty pages stay a few blocks however large the claim.
    if (!buffer_.empty()) {
      ::sync_file_range(fd_, off_t(written_), off_t(buffer_.size()), SYNC_FILE_RANGE_WRITE);
      if (written_ > 0)
        ::sync_file_range(fd_, off_t(previous_), off_t(written_ - previous_),
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    }
#endif
    previous_ = written_;
    written_ += buffer_.size();
    buffer_.clear();
  }

  const std::string &path_;
  std::string temp_;
  int fd_ = -1;
  bool renamed_ = false;
  std::string buffer_;
  std::size_t written_ = 0, previous_ = 0;
};

} // namespace

bool writeClaimFile(const std::string &path, const XprtFile &records, const ExportProgress &progress) {
  clearLeftTemporaries(path);
  PartFile file(path, folderOf(path) + "." + nameOf(path) + "." + std::to_string(::getpid()) + ".part");
  const std::size_t total = records.size();
  std::size_t written = 0;
  if (progress && !progress(0, total)) return false;
  const bool whole = records.forEach([&](const Record &r) {
    file.add(writeLine(r));
    return ++written % 4096 != 0 || !progress || progress(written, total);
  });
  if (!whole) return false;
  file.finish();
  if (progress) progress(total, total);
  return true;
}

bool validXc4Name(std::string_view name) {
  // The file's own name must carry the extension: a folder named "x.XC4" does not make a claim file.
  auto slash = name.rfind('/');
  // "a.xc4" passes; ".XC4" alone is refused, as something must stand before the extension.
  std::string file = text::upper(slash == std::string_view::npos ? name : name.substr(slash + 1));
  return file.size() > 4 && file.compare(file.size() - 4, 4, ".XC4") == 0;
}

XprtScreen::XprtScreen(Ui &ui, std::string filename, std::function<XprtFile()> records)
    : ui_(ui), filename_(std::move(filename)), folder_(nameOf(filename_)), path_(folderOf(filename_)),
      records_(std::move(records)) {}

bool XprtScreen::xprt_go() {
  exportEnabled_ = false;
  working_ = "Writing " + folder_;
  bool written = false;
  try {
    ProgressScope progress(ui_);
    const std::string text = "Exporting " + folder_ + ";;Records written: ";
    written = writeClaimFile(filename_, records_(), [&](std::size_t done, std::size_t total) {
      return progress.show(text + std::to_string(done) + " of " + std::to_string(total), true);
    });
  } catch (const TableError &e) {
    working_.clear();
    exportEnabled_ = true;
    ui_.alert(e.what());
    return false;
  }
  working_ = written ? "Done" : kExportCanceled;
  exportEnabled_ = true;
  return written;
}

bool ap_xprti(Ui &ui, const std::string &proposedFolder, std::size_t unlistedPlants,
              std::function<XprtFile()> records, const std::function<void(XprtScreen &)> &showDialog) {
  if (unlistedPlants > 0 &&
      !ui.yesno(std::to_string(unlistedPlants) +
                    (unlistedPlants == 1 ? " plant of this claim is" : " plants of this claim are") +
                    " not listed by the current state's catalog;and will not be in the file.;Export the rest?"))
    return false;
  std::string proposed = proposedFolder;
  std::string answer = ui.saveFile("Enter filename?", proposed, {"*.XC4", "*.xc4"});
  while (!answer.empty() && !validXc4Name(answer)) {
    ui.alert(answer + " is not valid XC4 file name");
    answer = ui.saveFile("Enter filename?", answer, {"*.XC4", "*.xc4"});
  }
  if (answer.empty()) {
    ui.notice("Operation canceled by user!", 2);
    return false;
  }
  struct stat st {};
  if (::stat(answer.c_str(), &st) == 0 && !ui.yesno("Overwrite existing file;" + answer + "?")) return false;
  XprtScreen screen(ui, answer, std::move(records));
  showDialog(screen);
  return true;
}

} // namespace core::transfer
