#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tables {
class Table;
}

// The `botanicalname` display: one name of a plant as a row of twelve labels, the genus and
// epithets italic, the rest upright.
namespace core::catalog {

class BotanicalNameModel {
public:
  enum Label : int { Crbrid, Genus, Hybrid, Species, Ssp, Subspecies, Var, Variety, F, Forma, Cultivar, Patno };
  static constexpr int kLabels = 12;
  static constexpr std::array<std::string_view, kLabels> kLabelNames = {
      "lbl_crbrid", "lbl_genus", "lbl_hybrid", "lbl_species", "lbl_ssp",      "lbl_subspecies",
      "lbl_var",    "lbl_variety", "lbl_f",   "lbl_forma",   "lbl_cultivar", "lbl_patno"};
  // What the labels read before the first refresh.
  static constexpr std::array<std::string_view, kLabels> kDesignTexts = {
      "x", "genus", "x", "species", "ssp.", "subspecies", "var.", "variety", "f", "forma", "cultivar", "patno"};
  static bool italic(int label);

  // Placement in pixels: the first label this far from the left edge, each next one right after the
  // one before, and non-empty italic labels kSlant wider than their text so that the slant of the
  // last letter is not cut. Labels never overlap: the blanks the texts carry are the gaps between
  // the parts, and an empty label takes no room at all.
  static constexpr int kLeft = 4;
  static constexpr int kSlant = 2;
  struct Placement {
    int x = 0;
    int width = 0;
  };

  explicit BotanicalNameModel(tables::Table &botnical);

  std::int64_t serial() const { return serial_; }
  const std::string &type() const { return type_; }
  int whichone() const { return whichone_; }
  void setSerial(std::int64_t serial) { serial_ = serial; }
  // "B", "C" or "I"; or "CB": the commercial botanical name when the plant has one, else the botanical.
  void setType(std::string type) { type_ = std::move(type); }
  // Which of the plant's names of that kind, counted from 1 in name order.
  void setWhichone(int whichone) { whichone_ = whichone; }

  // Reads the chosen name from `botnical` into the labels; every label is empty when there is no such
  // name (no name of the kind, `whichone` past the last one or below 1).
  void refresh();

  const std::string &text(int label) const { return texts_[std::size_t(label)]; }

  // Where each label goes, given the pixel width of each label's text in its own style.
  std::array<Placement, kLabels> place(const std::array<int, kLabels> &textWidths) const;

private:
  tables::Table &botnical_;
  std::int64_t serial_ = 0;
  std::string type_ = "B";
  int whichone_ = 1;
  std::array<std::string, kLabels> texts_;
};

} // namespace core::catalog
