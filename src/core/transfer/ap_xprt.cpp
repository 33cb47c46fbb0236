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

void setClaim(Record &r, const ExportClient &client, const worksheet::ClaimHeader &h) {
  r.setText("policy", client.policy);
  r.setText("c_name", client.name);
  r.setText("address1", client.address1);
  r.setText("address2", client.address2);
  r.setText("city", client.city);
  r.setText("state", client.state);
  r.setText("zip", client.zip);
  r.setText("zone", h.zone);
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

std::string folderOf(const std::string &path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string nameOf(const std::string &path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

std::vector<Record> xprtfile(const ExportClient &client, const worksheet::ClaimHeader &header,
                             const worksheet::WorkingTables &w) {
  struct Item {
    worksheet::PlantId plant;
    worksheet::LineId line;
  };
  std::vector<Item> items;
  items.reserve(w.lineCount());
  // One pass over the lines: each belongs to the plant of its serial and cust_name.
  std::map<std::pair<std::int64_t, std::string>, worksheet::PlantId> plants;
  for (worksheet::PlantId p = 0; p < w.plantSlots(); ++p)
    if (w.live(p)) plants.emplace(std::make_pair(w.plant(p).serial, w.plant(p).cust_name), p);
  w.forEachLine([&](worksheet::LineId id, const WorkLine &l) {
    auto it = plants.find({l.serial, l.cust_name});
    if (it != plants.end()) items.push_back({it->second, id});
  });
  std::stable_sort(items.begin(), items.end(), [&w](const Item &a, const Item &b) {
    const Plant &pa = w.plant(a.plant), &pb = w.plant(b.plant);
    if (pa.name != pb.name) return pa.name < pb.name;
    const WorkLine &la = w.line(a.line), &lb = w.line(b.line);
    if (la.sizetype != lb.sizetype) return la.sizetype < lb.sizetype;
    return la.position < lb.position;
  });

  // Every record carries the same client and claim values.
  Record blank(claimLayout());
  setClaim(blank, client, header);
  std::vector<Record> records;
  records.reserve(items.size() + w.plantCount());
  for (const Item &i : items) {
    Record &r = records.emplace_back(blank);
    setPlant(r, w.plant(i.plant));
    setLine(r, w.line(i.line));
  }
  for (worksheet::PlantId p = 0; p < w.plantSlots(); ++p) {
    if (!w.live(p)) continue;
    Record &r = records.emplace_back(blank);
    setPlant(r, w.plant(p));
  }
  return records;
}

namespace {

// Temporary files of earlier exports to `path` that a killed process left: each writer holds a lock
// on its temporary file while it writes, so one whose lock can be taken has no writer any more.
void clearLeftTemporaries(const std::string &path) {
  const std::string prefix = "." + nameOf(path) + ".";
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(folderOf(path), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0 || name.size() < 5 || name.compare(name.size() - 5, 5, ".part") != 0) continue;
    int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && tables::file_lock::tryLock(fd, 0, tables::file_lock::Kind::Write))
      ::unlink(entry.path().c_str());
    ::close(fd);
  }
}

} // namespace

void writeClaimFile(const std::string &path, const std::vector<Record> &records) {
  std::string bytes;
  for (const Record &r : records) bytes += writeLine(r);

  clearLeftTemporaries(path);
  const std::string temp = folderOf(path) + "." + nameOf(path) + "." + std::to_string(::getpid()) + ".part";
  ::unlink(temp.c_str()); // this process's own, if an earlier try of it failed
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) cannotWrite(path, errno);
  // Held while the file is written, so that no other export takes it for a leftover.
  tables::file_lock::tryLock(fd, 0, tables::file_lock::Kind::Write);
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    cannotWrite(path, err);
  };
  // The client's name, policy and address are no one else's; a file replaced keeps its permissions
  // otherwise.
  struct stat st {};
  ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? core::shell::replacedFileMode(st.st_mode) : core::shell::privateFileMode());
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += std::size_t(n);
  }
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    cannotWrite(path, err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    cannotWrite(path, err);
  }
  // The rename itself is made durable with the folder.
  int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

bool validXc4Name(std::string_view name) {
  // The file's own name must carry the extension: a folder named "x.XC4" does not make a claim file.
  auto slash = name.rfind('/');
  std::string file = text::upper(slash == std::string_view::npos ? name : name.substr(slash + 1));
  return file.size() > 4 && file.compare(file.size() - 4, 4, ".XC4") == 0;
}

XprtScreen::XprtScreen(Ui &ui, std::string filename, std::function<std::vector<Record>()> records)
    : ui_(ui), filename_(std::move(filename)), folder_(nameOf(filename_)), path_(folderOf(filename_)),
      records_(std::move(records)) {}

bool XprtScreen::xprt_go() {
  exportEnabled_ = false;
  working_ = "Writing " + folder_;
  try {
    writeClaimFile(filename_, records_());
  } catch (const TableError &e) {
    working_.clear();
    exportEnabled_ = true;
    ui_.alert(e.what());
    return false;
  }
  working_ = "Done";
  exportEnabled_ = true;
  return true;
}

bool ap_xprti(Ui &ui, const std::string &proposedFolder, std::size_t unlistedPlants,
              std::function<std::vector<Record>()> records, const std::function<void(XprtScreen &)> &showDialog) {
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
