/*
 * Turns the judgement of a folder's share into text and acts on it. An empty text means there is
 * nothing to refuse or tell, so guardShare and reportShare test only for that.
 */
#include "core/store/share_notice.h"

#include <set>

namespace core::store {

using tables::share::Judgement;

std::string shareRefusal(const Judgement &j) {
  // An Unsure share is not refused: writes go on, and only shareNotice speaks of it.
  if (j.verdict != Judgement::Unsafe) return {};
  return "Nothing was saved: the client data folder is on a file server (" + j.kind +
         ") whose settings can lose what other desktops write. See Help, Client data on a file server.";
}

std::string shareNotice(const Judgement &j) {
  std::string text;
  if (j.verdict == Judgement::Unsafe) {
    text = "The client data folder is on a file server (" + j.kind + ", " + j.mountPoint +
           ") that can lose what other desktops write:";
    // Known faults come before doubts; one wrong and two unsure settings give three items.
    for (const std::string &w : j.wrong) text += ";- " + w;
    for (const std::string &u : j.unsure) text += ";- " + u;
    text += ";Until the office's administrator puts this right, nothing can be saved in this folder."
            ";Help, Client data on a file server tells the administrator what to set and how to check it.";
  } else if (j.verdict == Judgement::Unsure) {
    text = "The client data folder is on a file server (" + j.kind + ", " + j.mountPoint +
           "). Desktops sharing it see each other's changes only if:";
    for (const std::string &u : j.unsure) text += ";- " + u;
    text += ";This program cannot check that from here. Ask the office's administrator to make sure of it"
            " (Help, Client data on a file server).";
  }
  // Still empty for a verdict other than Unsafe or Unsure.
  return text;
}

void guardShare(tables::Table &table, const std::string &folder) {
  const std::string why = shareRefusal(tables::share::judge(folder));
  if (!why.empty()) table.refuseWrites(why);
}

void reportShare(const std::string &folder, Ui &ui) {
  // Once per folder while the program runs: the adjuster is told, not nagged at every screen.
  static std::set<std::string> told;
  const std::string text = shareNotice(tables::share::judge(folder));
  // The empty test comes first, so a folder with nothing to tell is not marked as told and a
  // later, worse judgement still shows. Folders compare as spelled: "/a" and "/a/" are two.
  if (text.empty() || !told.insert(folder).second) return;
  ui.alert(text);
}

} // namespace core::store
